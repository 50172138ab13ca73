// The relief kernel for AVX-512 (F, BW, VL, VBMI), 64 pixels at a time. The
// 512-entry palette lives in 24 registers and is looked up with byte
// permutes; only the light table is gathered, and only for blocks whose
// pixels can reach its lit part. A row's last block overlaps the one before
// it when the width is not a multiple of 64; pictures narrower than 64 pixels
// use masked loads and stores.
#include "render/kernels/render_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && \
    defined(__AVX512VBMI__)

#include <immintrin.h>

namespace {

constexpr int kBlock = 64;

// Byte tables for the permutes, filled at compile time.
struct ByteIndex {
  alignas(64) std::uint8_t even[64];       // low bytes of 64 16-bit lanes in two registers
  alignas(64) std::uint8_t odd[64];        // their high bytes
  alignas(64) std::uint8_t red_green[3][64];  // output byte -> R plane (p) or G plane (64 + p)
  alignas(64) std::uint8_t blue[3][64];       // output byte -> B plane (p)
  alignas(64) std::int16_t lane[64];       // 0..63
  std::uint64_t blue_mask[3];              // output bytes that are blue
};

constexpr ByteIndex make_byte_index() {
  ByteIndex t{};
  for (int i = 0; i < 64; ++i) {
    t.even[i] = static_cast<std::uint8_t>(2 * i);
    t.odd[i] = static_cast<std::uint8_t>(2 * i + 1);
    t.lane[i] = static_cast<std::int16_t>(i);
  }
  for (int q = 0; q < 3; ++q) {
    t.blue_mask[q] = 0;
    for (int i = 0; i < 64; ++i) {
      const int b = 64 * q + i, p = b / 3, channel = b % 3;
      t.red_green[q][i] = static_cast<std::uint8_t>(channel == 1 ? 64 + p : p);
      t.blue[q][i] = static_cast<std::uint8_t>(p);
      if (channel == 2) t.blue_mask[q] |= std::uint64_t{1} << i;
    }
  }
  return t;
}

constexpr ByteIndex kIndex = make_byte_index();

// Everything a block needs that stays fixed for the frame.
struct Kit {
  __m512i red[8], green[8], blue[8];  // palette planes, 64 entries per register
  __m512i even, odd, red_green[3], blue_index[3];
  __mmask64 blue_mask[3];
  __m512i dark[3];        // 64 pixels of the dark colour, as three output registers
  __m512i weights;        // bytes 100 - t, t for the blend
  __m512i lane_low, lane_high;  // 0..31, 32..63 as 16-bit lanes
  __m512i dark_entry;     // the table's corner entry as 32-bit lanes; its colour is the dark one
  __m512i damping, index_max, lit_x0, lit_x_span, lit_y0, lit_y_span, row_column_weights;
};

inline __m512i load(const void* p) { return _mm512_loadu_si512(p); }

Kit make_kit(const ReliefFrame& f) {
  Kit k;
  for (int i = 0; i < 8; ++i) {
    k.red[i] = load(f.planes[0] + 64 * i);
    k.green[i] = load(f.planes[1] + 64 * i);
    k.blue[i] = load(f.planes[2] + 64 * i);
  }
  k.even = load(kIndex.even);
  k.odd = load(kIndex.odd);
  for (int q = 0; q < 3; ++q) {
    k.red_green[q] = load(kIndex.red_green[q]);
    k.blue_index[q] = load(kIndex.blue[q]);
    k.blue_mask[q] = kIndex.blue_mask[q];
  }
  const __m512i r = _mm512_set1_epi8(static_cast<char>(f.dark_colour[0]));
  const __m512i g = _mm512_set1_epi8(static_cast<char>(f.dark_colour[1]));
  const __m512i b = _mm512_set1_epi8(static_cast<char>(f.dark_colour[2]));
  for (int q = 0; q < 3; ++q)
    k.dark[q] = _mm512_mask_permutexvar_epi8(
        _mm512_permutex2var_epi8(r, k.red_green[q], g), k.blue_mask[q], k.blue_index[q], b);
  const int t = f.transparency;
  k.weights = _mm512_set1_epi16(static_cast<short>((100 - t) | t << 8));
  k.lane_low = load(kIndex.lane);
  k.lane_high = load(kIndex.lane + 32);
  k.dark_entry = _mm512_set1_epi32(f.dark_entry);
  k.damping = _mm512_set1_epi16(static_cast<short>(f.damping));
  k.index_max = _mm512_set1_epi16(kRenderIndexMax);
  k.lit_x0 = _mm512_set1_epi16(static_cast<short>(f.lit_x0));
  k.lit_x_span = _mm512_set1_epi16(static_cast<short>(f.lit_x1 - f.lit_x0));
  k.lit_y0 = _mm512_set1_epi16(static_cast<short>(f.lit_y0));
  k.lit_y_span = _mm512_set1_epi16(static_cast<short>(f.lit_y1 - f.lit_y0));
  k.row_column_weights = _mm512_set1_epi32(1 | kRenderEntries << 16);
  return k;
}

// One colour channel of 64 palette entries: entry bits 0..6 pick within a
// pair of registers, bit 7 (in the low byte) and bit 8 pick the pair.
inline __m512i channel(const __m512i* plane, __m512i low, __mmask64 bit7, __mmask64 bit8) {
  const __m512i a = _mm512_permutex2var_epi8(plane[0], low, plane[1]);
  const __m512i b = _mm512_permutex2var_epi8(plane[2], low, plane[3]);
  const __m512i c = _mm512_permutex2var_epi8(plane[4], low, plane[5]);
  const __m512i d = _mm512_permutex2var_epi8(plane[6], low, plane[7]);
  return _mm512_mask_blend_epi8(bit8, _mm512_mask_blend_epi8(bit7, a, b),
                                _mm512_mask_blend_epi8(bit7, c, d));
}

// Palette colours of 64 entries (16-bit lanes, pixels 0..31 and 32..63) as
// the 192 interleaved R, G, B bytes of the output.
inline void colours(const Kit& k, __m512i entries_low, __m512i entries_high, __m512i out[3]) {
  const __m512i low = _mm512_permutex2var_epi8(entries_low, k.even, entries_high);
  const __m512i high = _mm512_permutex2var_epi8(entries_low, k.odd, entries_high);
  const __mmask64 bit7 = _mm512_test_epi8_mask(low, _mm512_set1_epi8(static_cast<char>(0x80)));
  const __mmask64 bit8 = _mm512_test_epi8_mask(high, _mm512_set1_epi8(1));
  const __m512i r = channel(k.red, low, bit7, bit8);
  const __m512i g = channel(k.green, low, bit7, bit8);
  const __m512i b = channel(k.blue, low, bit7, bit8);
  for (int q = 0; q < 3; ++q)
    out[q] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(r, k.red_green[q], g),
                                          k.blue_mask[q], k.blue_index[q], b);
}

// (colour * (100 - t) + source * t) / 100 for 64 bytes.
inline __m512i blend(const Kit& k, __m512i colour, __m512i source) {
  const __m512i multiplier = _mm512_set1_epi16(kDivideBy100Multiplier);
  __m512i low = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(colour, source), k.weights);
  __m512i high = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(colour, source), k.weights);
  low = _mm512_srli_epi16(_mm512_mulhi_epu16(low, multiplier), kDivideBy100Shift - 16);
  high = _mm512_srli_epi16(_mm512_mulhi_epu16(high, multiplier), kDivideBy100Shift - 16);
  return _mm512_packus_epi16(low, high);
}

// Where a block goes: its first pixel's height and output byte, and for
// pictures narrower than a block the pixels and output bytes that exist.
struct Place {
  const std::uint8_t* heights;
  const std::uint8_t* source;
  std::uint8_t* out;
  int width;
  __mmask64 pixels;    // partial blocks only
  __mmask64 bytes[3];  // partial blocks only
};

template <bool kPartial>
inline __m512i load_bytes(const std::uint8_t* p, __mmask64 mask) {
  return kPartial ? _mm512_maskz_loadu_epi8(mask, p) : load(p);
}

template <bool kBlend, bool kPartial>
inline void store(const Kit& k, const Place& at, __m512i out[3]) {
  for (int q = 0; q < 3; ++q) {
    __m512i v = out[q];
    if (kBlend) v = blend(k, v, load_bytes<kPartial>(at.source + 64 * q, at.bytes[q]));
    if (kPartial)
      _mm512_mask_storeu_epi8(at.out + 64 * q, at.bytes[q], v);
    else
      _mm512_storeu_si512(at.out + 64 * q, v);
  }
}

template <bool kBlend, bool kPartial>
inline void store_dark(const Kit& k, const Place& at) {
  __m512i out[3] = {k.dark[0], k.dark[1], k.dark[2]};
  store<kBlend, kPartial>(k, at, out);
}

// 32 height bytes widened to 16-bit lanes, straight from memory.
template <bool kPartial>
inline __m512i heights32(const std::uint8_t* p, __mmask32 mask) {
  const __m256i bytes = kPartial ? _mm256_maskz_loadu_epi8(mask, p)
                                 : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm512_cvtepu8_epi16(bytes);
}

// The slopes of 32 of the block's pixels (half 0: pixels 0..31, half 1:
// 32..63) as 16-bit lanes. The halves are separate calls rather than a loop
// so that the compiler keeps every vector in a register.
template <int kGlass, bool kPartial>
inline void slopes(const Place& at, int half, __m512i& sx, __m512i& sy) {
  const std::uint8_t* p = at.heights + 32 * half;
  const __mmask32 mask = static_cast<__mmask32>(at.pixels >> 32 * half);
  const __m512i right = heights32<kPartial>(p + 1, mask);
  const __m512i above = heights32<kPartial>(p + at.width, mask);
  sx = _mm512_sub_epi16(kGlass == 2 ? _mm512_add_epi16(right, right) : right,
                        heights32<kPartial>(p - 1, mask));
  sy = _mm512_sub_epi16(kGlass == 2 ? _mm512_add_epi16(above, above) : above,
                        heights32<kPartial>(p - at.width, mask));
}

template <int kGlass, bool kPartial>
inline __m512i damping_entries(const Kit& k, const Place& at, int half) {
  __m512i sx, sy;
  slopes<kGlass, kPartial>(at, half, sx, sy);
  const __m512i e = _mm512_min_epu16(_mm512_add_epi16(sx, k.damping), k.index_max);
  const __m512i l = _mm512_min_epu16(_mm512_add_epi16(sy, k.damping), k.index_max);
  return _mm512_srli_epi16(_mm512_add_epi16(e, l), 1);
}

template <int kGlass, bool kBlend, bool kPartial>
inline void damping_block(const Kit& k, const Place& at) {
  __m512i out[3];
  colours(k, damping_entries<kGlass, kPartial>(k, at, 0),
          damping_entries<kGlass, kPartial>(k, at, 1), out);
  store<kBlend, kPartial>(k, at, out);
}

// Clamped light-table indices of 32 pixels, and which of them fall inside
// the lit box. Lanes past a partial block's end have made-up heights: they
// may cost a needless lookup, never skip one.
struct LightIndices {
  __m512i ix, iy;
  __mmask32 lit;
};

template <int kGlass, bool kPartial>
inline LightIndices light_indices(const Kit& k, const Place& at, int half, __m512i columns,
                                  __m512i row_base) {
  __m512i sx, sy;
  slopes<kGlass, kPartial>(at, half, sx, sy);
  const __m512i lanes = half ? k.lane_high : k.lane_low;
  LightIndices i;
  i.ix = _mm512_min_epu16(_mm512_add_epi16(_mm512_add_epi16(sx, lanes), columns), k.index_max);
  i.iy = _mm512_min_epu16(_mm512_add_epi16(sy, row_base), k.index_max);
  i.lit = _mm512_cmple_epu16_mask(_mm512_sub_epi16(i.ix, k.lit_x0), k.lit_x_span) &
          _mm512_cmple_epu16_mask(_mm512_sub_epi16(i.iy, k.lit_y0), k.lit_y_span);
  return i;
}

// Sixteen light-table entries, or the dark entry when none of the sixteen
// lanes is in the lit box: a gather costs the same however few lanes it
// loads. The merging form with a zero source, because the plain one starts
// from an undefined register.
inline __m512i table_entries(const Kit& k, const ReliefFrame& f, __m512i index, __mmask32 lit) {
  if (!lit) return k.dark_entry;
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, index, f.light_table, 4);
}

// Entries of 32 pixels. The in-lane unpack takes lanes 0-3, 8-11, 16-19 and
// 24-27 (low) or the others (high); the pack puts them back in order.
inline __m512i light_entries(const Kit& k, const ReliefFrame& f, const LightIndices& i) {
  const __m512i low = _mm512_madd_epi16(_mm512_unpacklo_epi16(i.ix, i.iy), k.row_column_weights);
  const __m512i high = _mm512_madd_epi16(_mm512_unpackhi_epi16(i.ix, i.iy), k.row_column_weights);
  return _mm512_packus_epi32(table_entries(k, f, low, i.lit & 0x0F0F0F0Fu),
                             table_entries(k, f, high, i.lit & 0xF0F0F0F0u));
}

// Light-map block; column_base is the clamped light offset of its first
// column and row_base that of the row.
template <int kGlass, bool kBlend, bool kPartial>
inline void light_block(const Kit& k, const ReliefFrame& f, const Place& at, int column_base,
                        __m512i row_base) {
  const __m512i columns = _mm512_set1_epi16(static_cast<short>(column_base));
  const LightIndices low = light_indices<kGlass, kPartial>(k, at, 0, columns, row_base);
  const LightIndices high = light_indices<kGlass, kPartial>(k, at, 1, columns, row_base);
  if (!(low.lit | high.lit)) {
    store_dark<kBlend, kPartial>(k, at);
    return;
  }
  __m512i out[3];
  colours(k, light_entries(k, f, low), light_entries(k, f, high), out);
  store<kBlend, kPartial>(k, at, out);
}

template <bool kLight, int kGlass, bool kBlend, bool kPartial>
inline void shade_block(const Kit& k, const ReliefFrame& f, const Place& at, int row_lit,
                        int first, __m512i row_base) {
  if (!kLight) {
    damping_block<kGlass, kBlend, kPartial>(k, at);
    return;
  }
  const int count = kPartial ? f.width : kBlock;
  if (!row_lit || !columns_may_be_lit(f, first, count)) {
    store_dark<kBlend, kPartial>(k, at);
    return;
  }
  light_block<kGlass, kBlend, kPartial>(k, f, at, clamped_offset(first + f.column_offset),
                                        row_base);
}

inline Place place(const ReliefFrame& f, int row, int first) {
  const long long n = static_cast<long long>(row) * f.width + first;
  const long long out = static_cast<long long>(row) * f.row_stride + 3LL * first;
  Place at;
  at.heights = f.heights + n;
  at.source = f.source + out;
  at.out = f.relief + out;
  at.width = f.width;
  return at;
}

inline __mmask64 low_bits(int count) {
  if (count <= 0) return 0;
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

template <bool kLight, int kGlass, bool kBlend>
void shade_rows(const ReliefFrame& f) {
  const Kit k = make_kit(f);
  const int w = f.width;
  for (int row = 1; row <= f.last_row; ++row) {
    const int row_lit = kLight ? row_may_be_lit(f, row) : 1;
    const __m512i row_base =
        _mm512_set1_epi16(static_cast<short>(clamped_offset(row + f.row_offset)));
    if (w < kBlock) {
      Place at = place(f, row, 0);
      at.pixels = low_bits(w);
      for (int q = 0; q < 3; ++q) at.bytes[q] = low_bits(3 * w - 64 * q);
      shade_block<kLight, kGlass, kBlend, true>(k, f, at, row_lit, 0, row_base);
      continue;
    }
    int first = 0;
    for (; first + kBlock <= w; first += kBlock)
      shade_block<kLight, kGlass, kBlend, false>(k, f, place(f, row, first), row_lit, first,
                                                 row_base);
    if (first < w)
      shade_block<kLight, kGlass, kBlend, false>(k, f, place(f, row, w - kBlock), row_lit,
                                                 w - kBlock, row_base);
  }
}

// The row shaders of this file, for shade_frame_rows.
struct Kernel {
  template <bool kLight, int kGlass, bool kBlend>
  static void rows(const ReliefFrame& f) {
    shade_rows<kLight, kGlass, kBlend>(f);
  }
};

}  // namespace

int render_avx512_built() { return 1; }

void render_rows_avx512(const ReliefFrame& frame) {
  shade_frame_rows<Kernel>(frame);
}

#else

int render_avx512_built() { return 0; }
void render_rows_avx512(const ReliefFrame&) {}

#endif
