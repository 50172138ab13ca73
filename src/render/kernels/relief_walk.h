// The walk that every vector kernel shares: a box's rows, each cut into
// blocks of as many pixels as a register has bytes; per block the slopes, the
// palette entries (damping) or the light indices and which of them can reach
// the lit part of the table (light map), the colours, the blend with the
// source and the stores; blocks that can only read the dark part of the table
// are filled with the dark colour without reading the heights.
//
// Written once, compiled once per instruction set: a kernel file includes it
// inside its own anonymous namespace, after the primitives below, and is the
// only file built with that instruction set's flags. So every function here
// is that file's own, with internal linkage, and can't be picked by the
// linker for code that runs on another processor. For the same reason this
// header includes nothing: render_kernels.h and the intrinsics come first.
//
// The primitives a kernel file defines before including it:
//   Vec, kBlock                 a register and its size in bytes
//   LaneMask                    bits for the 16-bit lanes of a register, 0 for none
//   load, store, set1_16, set1_32, add16, sub16, min_u16, and_bits,
//   srli16<n>, slli16<n>, unpacklo16, unpackhi16, madd16, packus32
//                               the instructions of those names, per 128-bit lane
//   blend_bytes(weights, colour, source)
//                               (colour * (100 - t) + source * t) / 100 for each
//                               byte, exactly, where weights holds the byte pair
//                               100 - t, t in every 16-bit lane
//   lanes_within(v, low, span)  lanes with low <= v <= low + span, unsigned
//   first_lanes, second_lanes   of a LaneMask, the lanes unpacklo16 and
//                               unpackhi16 take
//   gather8, gather16(table, index)
//                               8- or 16-bit table entries at 32-bit indices, widened
//   narrow32(a, b)              32-bit lanes of a, then b, as 16-bit lanes in order
//   narrow32_to_bytes(a, b, c, d)
//                               32-bit lanes of a, b, c, d as bytes in order
//   PaletteKit, make_palette_kit(frame)
//                               the frame's palette in the form colours reads
//   LookupState                 what colours keeps from block to block of a row
//   colours(kit, state, even, odd, out)
//                               a block's palette entries (16-bit lanes: even
//                               pixels, odd pixels) to its 3 * kBlock output
//                               bytes, interleaved R, G, B

// Everything a block needs that stays fixed for the frame.
struct Kit {
  PaletteKit palette;
  Vec dark[3];          // a block of the dark colour, as its three output registers
  Vec dark_entry;       // the corner entry in 32-bit lanes, read for unlit lanes
  Vec weights;          // bytes 100 - t, t for the blend
  Vec lane_columns[2];  // column of each lane within the block: even pixels, odd pixels
  Vec damping, index_max, low_bytes, row_column_weights;
  Vec lit_x0, lit_x_span, lit_y0, lit_y_span;
  int paired;  // the frame's palette is paired: the light table is read as keys
  // The light table in the form the lookups read, filled for each light-map
  // frame in the rows that the box's pixels can read: for a paired palette
  // each entry / 2 as a byte, a quarter of the table's memory, else each
  // entry in 16 bits, half of it. So a frame's lookups stay in the
  // processor's cache. The thread's own; none in damping mode.
  LookupTables* lookup;
};

inline Kit make_kit(const ReliefFrame& f) {
  Kit k;
  k.palette = make_palette_kit(f);
  alignas(64) std::uint8_t dark[3 * kBlock];
  for (int i = 0; i < 3 * kBlock; ++i) dark[i] = f.dark_colour[i % 3];
  for (int q = 0; q < 3; ++q) k.dark[q] = load(dark + kBlock * q);
  k.dark_entry = set1_32(f.dark_entry);
  const int t = f.transparency;
  k.weights = set1_16((100 - t) | t << 8);
  alignas(64) std::int16_t columns[2][kBlock / 2];
  for (int i = 0; i < kBlock / 2; ++i) {
    columns[0][i] = static_cast<std::int16_t>(2 * i);
    columns[1][i] = static_cast<std::int16_t>(2 * i + 1);
  }
  k.lane_columns[0] = load(columns[0]);
  k.lane_columns[1] = load(columns[1]);
  k.damping = set1_16(f.damping);
  k.index_max = set1_16(kLightIndexMax);
  k.low_bytes = set1_16(0xFF);
  k.row_column_weights = set1_32(1 | kLightTableSide << 16);
  k.lit_x0 = set1_16(f.lit_x0);
  k.lit_x_span = set1_16(f.lit_x1 - f.lit_x0);
  k.lit_y0 = set1_16(f.lit_y0);
  k.lit_y_span = set1_16(f.lit_y1 - f.lit_y0);
  k.paired = f.paired;
  k.lookup = nullptr;
  return k;
}

// Entries outside 0..511, which the table builder never makes, are read
// modulo 512, so that no lookup leaves the palette.
inline void copy_table_row(const ReliefFrame& f, LookupTables& lookup, int y) {
  const std::int32_t* from = f.light_table + y * kLightTableSide;
  const Vec index_max = set1_32(kLightIndexMax);
  constexpr int kWords = kBlock / 4;  // 32-bit lanes in a register
  const auto entries = [&](int x) { return and_bits(load(from + x), index_max); };
  if (f.paired) {
    std::uint8_t* to = lookup.keys + y * kLightTableSide;
    for (int x = 0; x < kLightTableSide; x += 4 * kWords)
      store(to + x, narrow32_to_bytes(srli16<1>(entries(x)), srli16<1>(entries(x + kWords)),
                                      srli16<1>(entries(x + 2 * kWords)),
                                      srli16<1>(entries(x + 3 * kWords))));
    return;
  }
  std::uint16_t* to = lookup.entries + y * kLightTableSide;
  for (int x = 0; x < kLightTableSide; x += 2 * kWords)
    store(to + x, narrow32(entries(x), entries(x + kWords)));
}

inline void fill_light_table(const ReliefFrame& f, LookupTables& lookup) {
  static_assert(kBlock <= kLookupPadding, "the loads of the last entries stay in the tables");
  int low, high;
  readable_rows(f, &low, &high);
  for (int y = low; y <= high; ++y) copy_table_row(f, lookup, y);
  if (high < kLightIndexMax) copy_table_row(f, lookup, kLightIndexMax);
}

// Where a block goes: its first pixel's height, source and output bytes.
struct Place {
  const std::uint8_t* heights;
  const std::uint8_t* source;
  std::uint8_t* out;
  int width;
};

// A row's first pixel, worked out once a row so that the blocks neither
// multiply nor read the frame again, which the compiler would otherwise do
// after every store for fear that the store changed it.
inline Place row_start(const ReliefFrame& f, int row) {
  const long long n = static_cast<long long>(row) * f.width;
  const long long out = static_cast<long long>(row) * f.row_stride;
  return {f.heights + n, f.source + out, f.relief + out, f.width};
}

inline Place block_at(const Place& row, int first) {
  return {row.heights + first, row.source + 3 * first, row.out + 3 * first, row.width};
}

// The third q of a block's output bytes. Spelled out three times by the
// caller rather than looped, so that the compiler keeps the block in
// registers instead of going through the stack.
template <bool kBlend>
inline void store_third(const Kit& k, const Place& at, int q, Vec v) {
  if (kBlend) v = blend_bytes(k.weights, v, load(at.source + kBlock * q));
  store(at.out + kBlock * q, v);
}

template <bool kBlend>
inline void store_block(const Kit& k, const Place& at, const Vec out[3]) {
  store_third<kBlend>(k, at, 0, out[0]);
  store_third<kBlend>(k, at, 1, out[1]);
  store_third<kBlend>(k, at, 2, out[2]);
}

template <bool kBlend>
inline void store_dark(const Kit& k, const Place& at) {
  store_block<kBlend>(k, at, k.dark);
}

// A register of bytes as two of 16-bit lanes, even bytes and odd bytes: a
// mask and a shift split them, with no shuffle.
struct Pair {
  Vec even, odd;
};

inline Pair split(const Kit& k, const std::uint8_t* p) {
  const Vec v = load(p);
  return {and_bits(v, k.low_bytes), srli16<8>(v)};
}

template <int kGlass>
inline Vec slope(Vec forward, Vec back) {
  return sub16(kGlass == 2 ? add16(forward, forward) : forward, back);
}

// Both slopes of every pixel of the block.
template <int kGlass>
inline void slopes(const Kit& k, const Place& at, Pair& sx, Pair& sy) {
  const Pair right = split(k, at.heights + 1), left = split(k, at.heights - 1);
  const Pair above = split(k, at.heights + at.width), below = split(k, at.heights - at.width);
  sx = {slope<kGlass>(right.even, left.even), slope<kGlass>(right.odd, left.odd)};
  sy = {slope<kGlass>(above.even, below.even), slope<kGlass>(above.odd, below.odd)};
}

// Damping mode: (clamp(damping + sx) + clamp(damping + sy)) / 2, where a sum
// below 0 wraps to far above 511 and clamps to 511 like one above it.
inline Vec damping_entries(const Kit& k, Vec sx, Vec sy) {
  const Vec e = min_u16(add16(sx, k.damping), k.index_max);
  const Vec l = min_u16(add16(sy, k.damping), k.index_max);
  return srli16<1>(add16(e, l));
}

template <int kGlass>
inline void damping_colours(const Kit& k, LookupState& state, const Place& at, Vec out[3]) {
  Pair sx, sy;
  slopes<kGlass>(k, at, sx, sy);
  colours(k.palette, state, damping_entries(k, sx.even, sy.even),
          damping_entries(k, sx.odd, sy.odd), out);
}

// Clamped light-table indices of half a block's pixels, and which of them
// fall inside the lit box.
struct LightIndices {
  Vec ix, iy;
  LaneMask lit;
};

inline LightIndices light_indices(const Kit& k, Vec sx, Vec sy, Vec lane_columns, Vec columns,
                                  Vec row_base) {
  LightIndices i;
  i.ix = min_u16(add16(add16(sx, lane_columns), columns), k.index_max);
  i.iy = min_u16(add16(sy, row_base), k.index_max);
  i.lit = lanes_within(i.ix, k.lit_x0, k.lit_x_span) & lanes_within(i.iy, k.lit_y0, k.lit_y_span);
  return i;
}

// Table entries of lanes at 32-bit indices, or the dark entry when none of
// them is in the lit box: a gather costs the same however few lanes it loads.
inline Vec table_entries(const Kit& k, Vec index, LaneMask lit) {
  if (!lit) return k.dark_entry;
  // Twice the key is an entry of the same colour.
  if (k.paired) return slli16<1>(gather8(k.lookup->keys, index));
  return gather16(k.lookup->entries, index);
}

// The entries of half a block's pixels as 16-bit lanes: the unpacks pair
// each column index with its row index for a multiply-add to iy * 512 + ix,
// the pack puts the lanes back in order.
inline Vec light_entries(const Kit& k, const LightIndices& i) {
  const Vec low = madd16(unpacklo16(i.ix, i.iy), k.row_column_weights);
  const Vec high = madd16(unpackhi16(i.ix, i.iy), k.row_column_weights);
  return packus32(table_entries(k, low, first_lanes(i.lit)),
                  table_entries(k, high, second_lanes(i.lit)));
}

// Light-map block that may be lit; column_base is the clamped light offset
// of its first column and row_base that of the row.
template <int kGlass, bool kBlend>
inline void lit_block(const Kit& k, LookupState& state, const Place& at, int column_base,
                      Vec row_base) {
  Pair sx, sy;
  slopes<kGlass>(k, at, sx, sy);
  const Vec columns = set1_16(column_base);
  const LightIndices even = light_indices(k, sx.even, sy.even, k.lane_columns[0], columns, row_base);
  const LightIndices odd = light_indices(k, sx.odd, sy.odd, k.lane_columns[1], columns, row_base);
  if (!(even.lit | odd.lit)) {
    store_dark<kBlend>(k, at);
    return;
  }
  Vec out[3];
  colours(k.palette, state, light_entries(k, even), light_entries(k, odd), out);
  store_block<kBlend>(k, at, out);
}

template <int kGlass, bool kBlend>
inline void light_block(const Kit& k, LookupState& state, const ReliefFrame& f, const Place& row,
                        int first, int row_lit, Vec row_base) {
  const Place at = block_at(row, first);
  if (!row_lit || !columns_may_be_lit(f, first, kBlock)) {
    store_dark<kBlend>(k, at);
    return;
  }
  lit_block<kGlass, kBlend>(k, state, at, clamped_offset(first + f.column_offset), row_base);
}

// The blocks of one row of the box in light-map mode. When the box's width
// is not a multiple of the block, the last block overlaps the one before it,
// so that no block reaches outside the box; the box is at least one block
// wide.
template <int kGlass, bool kBlend>
inline void light_row(const Kit& k, const ReliefFrame& f, int row) {
  const int row_lit = row_may_be_lit(f, row);
  const Vec row_base = set1_16(clamped_offset(row + f.row_offset));
  const Place start = row_start(f, row);
  const int end = f.end_column;
  LookupState state;
  int first = f.first_column;
  for (; first + kBlock <= end; first += kBlock)
    light_block<kGlass, kBlend>(k, state, f, start, first, row_lit, row_base);
  if (first < end) light_block<kGlass, kBlend>(k, state, f, start, end - kBlock, row_lit, row_base);
}

// The same in damping mode, where every block looks its colours up. With a
// blend, each block's colours are worked out before the block before it is
// blended and stored, so that the processor overlaps the two; without one,
// holding a block back only takes registers.
template <int kGlass, bool kBlend>
inline void damping_row(const Kit& k, const ReliefFrame& f, int row) {
  const int end = f.end_column, last = end - kBlock;
  const Place start = row_start(f, row);
  LookupState state;
  Place pending_at = block_at(start, f.first_column);
  Vec pending[3];
  damping_colours<kGlass>(k, state, pending_at, pending);
  for (int first = f.first_column + kBlock; first < end; first += kBlock) {
    const Place at = block_at(start, first < last ? first : last);
    if (!kBlend) store_block<kBlend>(k, pending_at, pending);
    Vec out[3];
    damping_colours<kGlass>(k, state, at, out);
    if (kBlend) store_block<kBlend>(k, pending_at, pending);
    pending_at = at;
    pending[0] = out[0];
    pending[1] = out[1];
    pending[2] = out[2];
  }
  store_block<kBlend>(k, pending_at, pending);
}

// The row shaders of the including file, for shade_frame_rows.
struct Kernel {
  template <bool kLight, int kGlass, bool kBlend>
  static void rows(const ReliefFrame& f) {
    Kit k = make_kit(f);
    if (kLight) {
      k.lookup = &thread_lookup_tables();
      fill_light_table(f, *k.lookup);
    }
    for (int row = f.first_row; row <= f.last_row; ++row) {
      if (kLight)
        light_row<kGlass, kBlend>(k, f, row);
      else
        damping_row<kGlass, kBlend>(k, f, row);
    }
  }
};
