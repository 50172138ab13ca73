// The relief kernel for AVX2, 32 pixels at a time. Palette colours are
// gathered as packed R, G, B words and squeezed to 3 bytes a pixel; the light
// table is gathered only for blocks whose pixels can reach its lit part. A
// row's last block overlaps the one before it when the width is not a
// multiple of 32; pictures narrower than 32 pixels go to the portable kernel.
#include "render/kernels/render_kernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace {

constexpr int kBlock = 32;

// Everything a block needs that stays fixed for the frame.
struct Kit {
  __m256i dark[3];     // 32 pixels of the dark colour, as three output registers
  __m256i dark_word;   // the dark colour packed as R | G << 8 | B << 16
  __m256i weights;     // bytes 100 - t, t for the blend
  __m256i lane_low, lane_high;  // 0..15, 16..31 as 16-bit lanes
  __m256i damping, index_max, lit_x0, lit_x_span, lit_y0, lit_y_span, row_column_weights;
  __m256i squeeze;     // per 128-bit lane: four R, G, B, 0 words to 12 bytes
  // [output third][channel]: per 128-bit lane, 16 pixels' channel bytes to
  // their places among that lane's 48 output bytes
  __m256i interleave[3][3];
};

inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

Kit make_kit(const ReliefFrame& f) {
  Kit k;
  alignas(32) std::uint8_t dark[96];
  for (int i = 0; i < 96; ++i) dark[i] = f.dark_colour[i % 3];
  for (int q = 0; q < 3; ++q) k.dark[q] = load(dark + 32 * q);
  k.dark_word = _mm256_set1_epi32(static_cast<int>(f.packed[f.light_map ? f.dark_entry : 0]));
  const int t = f.transparency;
  k.weights = _mm256_set1_epi16(static_cast<short>((100 - t) | t << 8));
  k.lane_low = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  k.lane_high = _mm256_add_epi16(k.lane_low, _mm256_set1_epi16(16));
  k.damping = _mm256_set1_epi16(static_cast<short>(f.damping));
  k.index_max = _mm256_set1_epi16(kRenderIndexMax);
  k.lit_x0 = _mm256_set1_epi16(static_cast<short>(f.lit_x0));
  k.lit_x_span = _mm256_set1_epi16(static_cast<short>(f.lit_x1 - f.lit_x0));
  k.lit_y0 = _mm256_set1_epi16(static_cast<short>(f.lit_y0));
  k.lit_y_span = _mm256_set1_epi16(static_cast<short>(f.lit_y1 - f.lit_y0));
  k.row_column_weights = _mm256_set1_epi32(1 | kRenderEntries << 16);
  k.squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                               0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int q = 0; q < 3; ++q)
    for (int c = 0; c < 3; ++c) {
      alignas(32) std::uint8_t pick[32];
      for (int i = 0; i < 32; ++i) {
        const int byte = 16 * q + i % 16;
        pick[i] = static_cast<std::uint8_t>(byte % 3 == c ? byte / 3 : 0x80);
      }
      k.interleave[q][c] = load(pick);
    }
  return k;
}

inline __m256i permute(__m256i v, int d0, int d1, int d2, int d3, int d4, int d5, int d6,
                       int d7) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(d0, d1, d2, d3, d4, d5, d6, d7));
}

// Packed colours of 32 pixels to 96 output bytes. Each group of 16 pixels
// comes as two registers from an in-lane 16-to-32-bit unpack: a holds pixels
// 0-3 and 8-11, b pixels 4-7 and 12-15 (c and d likewise for 16..31).
inline void squeeze(const Kit& k, __m256i a, __m256i b, __m256i c, __m256i d, __m256i out[3]) {
  a = _mm256_shuffle_epi8(a, k.squeeze);
  b = _mm256_shuffle_epi8(b, k.squeeze);
  c = _mm256_shuffle_epi8(c, k.squeeze);
  d = _mm256_shuffle_epi8(d, k.squeeze);
  // Output words: A0 A1 A2 B0 B1 B2 A4 A5 | A6 B4 B5 B6 C0 C1 C2 D0 | D1 D2 C4 C5 C6 D4 D5 D6
  out[0] = _mm256_blend_epi32(permute(a, 0, 1, 2, 0, 0, 0, 4, 5), permute(b, 0, 0, 0, 0, 1, 2, 0, 0),
                              0x38);
  const __m256i ab = _mm256_blend_epi32(permute(a, 6, 0, 0, 0, 0, 0, 0, 0),
                                        permute(b, 0, 4, 5, 6, 0, 0, 0, 0), 0x0E);
  const __m256i cd = _mm256_blend_epi32(permute(c, 0, 0, 0, 0, 0, 1, 2, 0),
                                        permute(d, 0, 0, 0, 0, 0, 0, 0, 0), 0x80);
  out[1] = _mm256_blend_epi32(ab, cd, 0xF0);
  out[2] = _mm256_blend_epi32(permute(d, 1, 2, 0, 0, 0, 4, 5, 6), permute(c, 0, 0, 4, 5, 6, 0, 0, 0),
                              0x1C);
}

// (colour * (100 - t) + source * t) / 100 for 32 bytes.
inline __m256i blend(const Kit& k, __m256i colour, __m256i source) {
  const __m256i multiplier = _mm256_set1_epi16(kDivideBy100Multiplier);
  __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(colour, source), k.weights);
  __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(colour, source), k.weights);
  low = _mm256_srli_epi16(_mm256_mulhi_epu16(low, multiplier), kDivideBy100Shift - 16);
  high = _mm256_srli_epi16(_mm256_mulhi_epu16(high, multiplier), kDivideBy100Shift - 16);
  return _mm256_packus_epi16(low, high);
}

struct Place {
  const std::uint8_t* heights;
  const std::uint8_t* source;
  std::uint8_t* out;
  int width;
};

// The third q of a block's output bytes. Spelled out three times by the
// caller rather than looped, so that the compiler keeps the block in
// registers instead of going through the stack.
template <bool kBlend>
inline void store_third(const Kit& k, const Place& at, int q, __m256i v) {
  if (kBlend) v = blend(k, v, load(at.source + 32 * q));
  store(at.out + 32 * q, v);
}

template <bool kBlend>
inline void store_block(const Kit& k, const Place& at, const __m256i out[3]) {
  store_third<kBlend>(k, at, 0, out[0]);
  store_third<kBlend>(k, at, 1, out[1]);
  store_third<kBlend>(k, at, 2, out[2]);
}

template <bool kBlend>
inline void store_dark(const Kit& k, const Place& at) {
  __m256i out[3] = {k.dark[0], k.dark[1], k.dark[2]};
  store_block<kBlend>(k, at, out);
}

// 16 height bytes widened to 16-bit lanes, straight from memory.
inline __m256i heights16(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The slopes of 16 of the block's pixels (half 0: pixels 0..15, half 1:
// 16..31) as 16-bit lanes. The halves are separate calls rather than a loop
// so that the compiler keeps every vector in a register.
template <int kGlass>
inline void slopes(const Place& at, int half, __m256i& sx, __m256i& sy) {
  const std::uint8_t* p = at.heights + 16 * half;
  const __m256i right = heights16(p + 1);
  const __m256i above = heights16(p + at.width);
  sx = _mm256_sub_epi16(kGlass == 2 ? _mm256_add_epi16(right, right) : right, heights16(p - 1));
  sy = _mm256_sub_epi16(kGlass == 2 ? _mm256_add_epi16(above, above) : above,
                        heights16(p - at.width));
}

inline __m256i gather(const void* table, __m256i index) {
  return _mm256_i32gather_epi32(static_cast<const int*>(table), index, 4);
}

// Palette entries, 0..511 in 16-bit lanes, from the heights around the pixels.
template <int kGlass>
inline __m256i entries_from(const Kit& k, __m256i right, __m256i left, __m256i above,
                            __m256i below) {
  const __m256i sx = _mm256_sub_epi16(kGlass == 2 ? _mm256_add_epi16(right, right) : right, left);
  const __m256i sy = _mm256_sub_epi16(kGlass == 2 ? _mm256_add_epi16(above, above) : above, below);
  const __m256i e = _mm256_min_epu16(_mm256_add_epi16(sx, k.damping), k.index_max);
  const __m256i l = _mm256_min_epu16(_mm256_add_epi16(sy, k.damping), k.index_max);
  return _mm256_srli_epi16(_mm256_add_epi16(e, l), 1);
}

// 32 bytes as two registers of 16-bit lanes, even bytes and odd bytes: a mask
// and a shift split them, with no shuffle.
struct Pair {
  __m256i even, odd;
};

inline Pair split(const std::uint8_t* p) {
  const __m256i v = load(p);
  return {_mm256_and_si256(v, _mm256_set1_epi16(0xFF)), _mm256_srli_epi16(v, 8)};
}

// The palette entries of the block's even and of its odd pixels.
template <int kGlass>
inline Pair damping_pair(const Kit& k, const Place& at) {
  const Pair right = split(at.heights + 1), left = split(at.heights - 1);
  const Pair above = split(at.heights + at.width), below = split(at.heights - at.width);
  return {entries_from<kGlass>(k, right.even, left.even, above.even, below.even),
          entries_from<kGlass>(k, right.odd, left.odd, above.odd, below.odd)};
}

// Packed colours of 16 pixels in the in-lane unpack order: low holds pixels
// 0-3 and 8-11, high pixels 4-7 and 12-15.
inline void gather_colours(const ReliefFrame& f, __m256i entries, __m256i& low, __m256i& high) {
  const __m256i zero = _mm256_setzero_si256();
  low = gather(f.packed, _mm256_unpacklo_epi16(entries, zero));
  high = gather(f.packed, _mm256_unpackhi_epi16(entries, zero));
}

// The smallest of 16 lanes.
inline int smallest(__m256i v) {
  const __m128i m = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(m)) & 0xFFFF;
}

// Photos mostly have gentle slopes, so a block's entries often lie within
// 32 of each other: then byte shuffles of that stretch of each palette plane
// replace the gathers, which cost far more.
constexpr int kWindow = 32;

// One channel of 32 pixels from the stretch of its plane at base: each
// shuffle covers 16 entries, bit 4 of the offset (moved to the top of its
// byte) picks which.
inline __m256i window_plane(const std::uint8_t* stretch, __m256i offsets, __m256i upper) {
  const auto half = [](const std::uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  };
  return _mm256_blendv_epi8(_mm256_shuffle_epi8(half(stretch), offsets),
                            _mm256_shuffle_epi8(half(stretch + 16), offsets), upper);
}

// Per 128-bit lane, the third q of the 48 output bytes of that lane's 16
// pixels, from their red, green and blue bytes.
inline __m256i interleaved(const Kit& k, int q, __m256i red, __m256i green, __m256i blue) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(red, k.interleave[q][0]),
                                         _mm256_shuffle_epi8(green, k.interleave[q][1])),
                         _mm256_shuffle_epi8(blue, k.interleave[q][2]));
}

// The colours of 32 pixels from the stretch of 32 palette entries at base,
// given their offsets from base as bytes (pixels 0..15 in the low lane), to
// 96 output bytes.
inline void window_colours(const Kit& k, const ReliefFrame& f, int base, __m256i offsets,
                           __m256i out[3]) {
  const __m256i upper = _mm256_slli_epi16(offsets, 3);
  const __m256i red = window_plane(f.planes[0] + base, offsets, upper);
  const __m256i green = window_plane(f.planes[1] + base, offsets, upper);
  const __m256i blue = window_plane(f.planes[2] + base, offsets, upper);
  const __m256i first_third = interleaved(k, 0, red, green, blue);
  const __m256i second_third = interleaved(k, 1, red, green, blue);
  const __m256i last_third = interleaved(k, 2, red, green, blue);
  out[0] = _mm256_permute2x128_si256(first_third, second_third, 0x20);
  out[1] = _mm256_permute2x128_si256(last_third, first_third, 0x30);
  out[2] = _mm256_permute2x128_si256(second_third, last_third, 0x31);
}

template <int kGlass, bool kBlend>
inline void damping_block(const Kit& k, const ReliefFrame& f, const Place& at) {
  const Pair entries = damping_pair<kGlass>(k, at);
  const int low = smallest(_mm256_min_epu16(entries.even, entries.odd));
  const int base = low < kRenderEntries - kWindow ? low : kRenderEntries - kWindow;
  const __m256i origin = _mm256_set1_epi16(static_cast<short>(base));
  const __m256i even = _mm256_sub_epi16(entries.even, origin);
  const __m256i odd = _mm256_sub_epi16(entries.odd, origin);
  __m256i out[3];
  if (_mm256_testz_si256(_mm256_or_si256(even, odd), _mm256_set1_epi16(-kWindow))) {
    window_colours(k, f, base, _mm256_or_si256(even, _mm256_slli_epi16(odd, 8)), out);
    store_block<kBlend>(k, at, out);
    return;
  }
  // Entries too far apart: gathered, from the entries back in pixel order
  // (the unpacks give pixels 0..7 and 16..23, 8..15 and 24..31).
  const __m256i front = _mm256_unpacklo_epi16(entries.even, entries.odd);
  const __m256i back = _mm256_unpackhi_epi16(entries.even, entries.odd);
  const __m256i first = _mm256_permute2x128_si256(front, back, 0x20);
  const __m256i second = _mm256_permute2x128_si256(front, back, 0x31);
  __m256i a, b, c, d;
  gather_colours(f, first, a, b);
  gather_colours(f, second, c, d);
  squeeze(k, a, b, c, d, out);
  store_block<kBlend>(k, at, out);
}

// Whether a lane's clamped index lies in [low, low + span]: unsigned compare
// through the minimum, as AVX2 has no unsigned 16-bit compare.
inline __m256i within(__m256i index, __m256i low, __m256i span) {
  const __m256i offset = _mm256_sub_epi16(index, low);
  return _mm256_cmpeq_epi16(_mm256_min_epu16(offset, span), offset);
}

// Clamped light-table indices of 16 pixels, and which of them fall inside
// the lit box (two mask bits a lane).
struct LightIndices {
  __m256i ix, iy;
  unsigned lit;
};

template <int kGlass>
inline LightIndices light_indices(const Kit& k, const Place& at, int half, __m256i columns,
                                  __m256i row_base) {
  __m256i sx, sy;
  slopes<kGlass>(at, half, sx, sy);
  const __m256i lanes = half ? k.lane_high : k.lane_low;
  LightIndices i;
  i.ix = _mm256_min_epu16(_mm256_add_epi16(_mm256_add_epi16(sx, lanes), columns), k.index_max);
  i.iy = _mm256_min_epu16(_mm256_add_epi16(sy, row_base), k.index_max);
  i.lit = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
      within(i.ix, k.lit_x0, k.lit_x_span), within(i.iy, k.lit_y0, k.lit_y_span))));
  return i;
}

// Packed colours of eight pixels, or the dark colour when none of them is in
// the lit box: a gather costs the same however few lanes it loads.
inline __m256i light_colours(const Kit& k, const ReliefFrame& f, __m256i index, unsigned lit) {
  if (!lit) return k.dark_word;
  return gather(f.packed, gather(f.light_table, index));
}

// The in-lane unpack takes lanes 0-3 and 8-11 (low) or the others (high).
inline void light_colours(const Kit& k, const ReliefFrame& f, const LightIndices& i,
                          __m256i& low, __m256i& high) {
  low = light_colours(k, f, _mm256_madd_epi16(_mm256_unpacklo_epi16(i.ix, i.iy), k.row_column_weights),
                      i.lit & 0x00FF00FFu);
  high = light_colours(k, f, _mm256_madd_epi16(_mm256_unpackhi_epi16(i.ix, i.iy), k.row_column_weights),
                       i.lit & 0xFF00FF00u);
}

template <int kGlass, bool kBlend>
inline void light_block(const Kit& k, const ReliefFrame& f, const Place& at, int column_base,
                        __m256i row_base) {
  const __m256i columns = _mm256_set1_epi16(static_cast<short>(column_base));
  const LightIndices first = light_indices<kGlass>(k, at, 0, columns, row_base);
  const LightIndices second = light_indices<kGlass>(k, at, 1, columns, row_base);
  if (!(first.lit | second.lit)) {
    store_dark<kBlend>(k, at);
    return;
  }
  __m256i a, b, c, d, out[3];
  light_colours(k, f, first, a, b);
  light_colours(k, f, second, c, d);
  squeeze(k, a, b, c, d, out);
  store_block<kBlend>(k, at, out);
}

template <bool kLight, int kGlass, bool kBlend>
inline void shade_block(const Kit& k, const ReliefFrame& f, const Place& at, int row_lit,
                        int first, __m256i row_base) {
  if (!kLight) {
    damping_block<kGlass, kBlend>(k, f, at);
    return;
  }
  if (!row_lit || !columns_may_be_lit(f, first, kBlock)) {
    store_dark<kBlend>(k, at);
    return;
  }
  light_block<kGlass, kBlend>(k, f, at, clamped_offset(first + f.column_offset), row_base);
}

inline Place place(const ReliefFrame& f, int row, int first) {
  const long long n = static_cast<long long>(row) * f.width + first;
  const long long out = static_cast<long long>(row) * f.row_stride + 3LL * first;
  return {f.heights + n, f.source + out, f.relief + out, f.width};
}

template <bool kLight, int kGlass, bool kBlend>
void shade_rows(const ReliefFrame& f) {
  const Kit k = make_kit(f);
  const int w = f.width;
  for (int row = 1; row <= f.last_row; ++row) {
    const int row_lit = kLight ? row_may_be_lit(f, row) : 1;
    const __m256i row_base =
        _mm256_set1_epi16(static_cast<short>(clamped_offset(row + f.row_offset)));
    int first = 0;
    for (; first + kBlock <= w; first += kBlock)
      shade_block<kLight, kGlass, kBlend>(k, f, place(f, row, first), row_lit, first, row_base);
    if (first < w)
      shade_block<kLight, kGlass, kBlend>(k, f, place(f, row, w - kBlock), row_lit, w - kBlock,
                                          row_base);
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

int render_avx2_built() { return 1; }

void render_rows_avx2(const ReliefFrame& frame) {
  if (frame.width < kBlock) {
    render_rows_portable(frame);
    return;
  }
  shade_frame_rows<Kernel>(frame);
}

#else

int render_avx2_built() { return 0; }
void render_rows_avx2(const ReliefFrame&) {}

#endif
