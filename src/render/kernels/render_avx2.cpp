// The relief kernel for AVX2, 32 pixels a block: the instructions behind the
// shared walk (relief_walk.h), and the palette lookup. Colours come from byte
// shuffles of the stretch of the palette that a block's entries span; only
// blocks whose entries lie too far apart gather them.
#include "render/kernels/render_kernels.h"

#include <immintrin.h>

namespace {

using Vec = __m256i;
using LaneMask = unsigned;  // _mm256_movemask_epi8 of 16-bit lanes: two bits a lane
constexpr int kBlock = 32;

inline Vec load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void store(void* p, Vec v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline Vec set1_16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
inline Vec set1_32(int v) { return _mm256_set1_epi32(v); }
inline Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec min_u16(Vec a, Vec b) { return _mm256_min_epu16(a, b); }
inline Vec and_bits(Vec a, Vec b) { return _mm256_and_si256(a, b); }
template <int kShift>
inline Vec srli16(Vec v) { return _mm256_srli_epi16(v, kShift); }
template <int kShift>
inline Vec slli16(Vec v) { return _mm256_slli_epi16(v, kShift); }
inline Vec unpacklo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
inline Vec unpackhi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
inline Vec unpacklo16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
inline Vec unpackhi16(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
inline Vec maddubs16(Vec a, Vec b) { return _mm256_maddubs_epi16(a, b); }
inline Vec madd16(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
inline Vec packus16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
inline Vec packus32(Vec a, Vec b) { return _mm256_packus_epi32(a, b); }
inline Vec divide_by_100(Vec v) {
  return srli16<kDivideBy100Shift - 16>(_mm256_mulhi_epu16(v, set1_16(kDivideBy100Multiplier)));
}

// (colour * (100 - t) + source * t) / 100 for a register of bytes: each
// byte of colour paired with that of source for one multiply-add.
inline Vec blend_bytes(Vec weights, Vec colour, Vec source) {
  const Vec low = maddubs16(unpacklo8(colour, source), weights);
  const Vec high = maddubs16(unpackhi8(colour, source), weights);
  return packus16(divide_by_100(low), divide_by_100(high));
}

inline Vec narrow32(Vec a, Vec b) { return _mm256_permute4x64_epi64(packus32(a, b), 0xD8); }
inline Vec narrow32_to_bytes(Vec a, Vec b, Vec c, Vec d) {
  // The packs give, per 128-bit lane, four bytes of each of a, b, c, d.
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(packus32(a, b), packus32(c, d)),
                                     _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Bytes of b where the top bit of mask's byte is set, else of a. Written as
// the instruction itself: GCC rewrites the intrinsic as a compare of the
// mask with zero followed by the blend, an extra instruction for every blend
// of the palette lookup.
inline Vec select_bytes(Vec a, Vec b, Vec mask) {
  Vec r;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "x"(mask));
  return r;
}

// Unsigned compare through the minimum: AVX2 has no unsigned 16-bit compare.
inline LaneMask lanes_within(Vec v, Vec low, Vec span) {
  const Vec offset = _mm256_sub_epi16(v, low);
  return static_cast<LaneMask>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_min_epu16(offset, span), offset)));
}

// unpacklo16 takes lanes 0-3 and 8-11, unpackhi16 the others.
inline LaneMask first_lanes(LaneMask m) { return m & 0x00FF00FFu; }
inline LaneMask second_lanes(LaneMask m) { return m & 0xFF00FF00u; }

inline Vec gather32(const void* table, Vec index) {
  return _mm256_i32gather_epi32(static_cast<const int*>(table), index, 4);
}

// Load 32 bits at each entry and keep the low byte or half.
inline Vec gather8(const std::uint8_t* table, Vec index) {
  return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 1),
                          _mm256_set1_epi32(0xFF));
}

inline Vec gather16(const std::uint16_t* table, Vec index) {
  return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 2),
                          _mm256_set1_epi32(0xFFFF));
}

// Photos mostly have gentle slopes, so a block's palette keys often lie
// within 32 of each other: then byte shuffles of that stretch of each
// palette plane replace the gathers, which cost far more. Near the light's
// peak the keys spread wider; a stretch twice or four times as long takes
// twice or four times the shuffles and still costs less than gathering.
// A window of kLevels levels is 16 << kLevels keys long.
constexpr int kWindowLevels = 3;
constexpr int window_keys(int levels) { return 16 << levels; }

// The palette as bytes per channel for the shuffles, and packed for the
// gathers, with the shuffle controls that interleave the channels. The
// shuffles look colours up by key: the entry, or for a paired palette the
// entry / 2, so that a window of 32 keys spans 64 entries.
struct PaletteKit {
  const std::uint8_t* planes[3];  // by key
  __m128i key_shift;              // 1 for a paired palette, else 0
  // [levels]: the last key a window can start at, and the bits of an
  // offset that lies beyond the window.
  int last_base[kWindowLevels + 1];
  Vec outside[kWindowLevels + 1];
  const std::uint32_t* packed;
  Vec squeeze;  // per 128-bit lane: four R, G, B, 0 words to 12 bytes
  // Per 128-bit lane, [channel]: the 16 pixels' bytes of the channel moved so
  // that each lies where one third of the lane's 48 output bytes wants it
  // (byte i goes to the third q with (q + i) % 3 == channel).
  Vec rotate[3];
  // [output third q]: the bytes of that third that take green, and blue.
  Vec green_bytes[3], blue_bytes[3];
};

inline PaletteKit make_palette_kit(const ReliefFrame& f) {
  PaletteKit k;
  for (int c = 0; c < 3; ++c) k.planes[c] = f.paired ? f.pair_planes[c] : f.planes[c];
  k.key_shift = _mm_cvtsi32_si128(f.paired);
  for (int levels = 1; levels <= kWindowLevels; ++levels) {
    k.last_base[levels] = (f.paired ? kPaletteEntries / 2 : kPaletteEntries) - window_keys(levels);
    k.outside[levels] = set1_16(-window_keys(levels));
  }
  k.packed = f.packed;
  k.squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                               0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int c = 0; c < 3; ++c) {
    alignas(32) std::uint8_t rotate[32], green[32], blue[32];
    for (int i = 0; i < 32; ++i) {
      const int q = (c - i % 16 % 3 + 3) % 3;
      rotate[i] = static_cast<std::uint8_t>((16 * q + i % 16) / 3);
      // Here c stands for the output third.
      green[i] = (c + i % 16) % 3 == 1 ? 0x80 : 0;
      blue[i] = (c + i % 16) % 3 == 2 ? 0x80 : 0;
    }
    k.rotate[c] = load(rotate);
    k.green_bytes[c] = load(green);
    k.blue_bytes[c] = load(blue);
  }
  return k;
}

inline Vec permute(Vec v, int d0, int d1, int d2, int d3, int d4, int d5, int d6, int d7) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(d0, d1, d2, d3, d4, d5, d6, d7));
}

// Packed colours of 32 pixels to 96 output bytes. Each group of 16 pixels
// comes as two registers from an in-lane 16-to-32-bit unpack: a holds pixels
// 0-3 and 8-11, b pixels 4-7 and 12-15 (c and d likewise for 16..31).
inline void squeeze(const PaletteKit& k, Vec a, Vec b, Vec c, Vec d, Vec out[3]) {
  a = _mm256_shuffle_epi8(a, k.squeeze);
  b = _mm256_shuffle_epi8(b, k.squeeze);
  c = _mm256_shuffle_epi8(c, k.squeeze);
  d = _mm256_shuffle_epi8(d, k.squeeze);
  // Output words: A0 A1 A2 B0 B1 B2 A4 A5 | A6 B4 B5 B6 C0 C1 C2 D0 | D1 D2 C4 C5 C6 D4 D5 D6
  out[0] = _mm256_blend_epi32(permute(a, 0, 1, 2, 0, 0, 0, 4, 5), permute(b, 0, 0, 0, 0, 1, 2, 0, 0),
                              0x38);
  const Vec ab = _mm256_blend_epi32(permute(a, 6, 0, 0, 0, 0, 0, 0, 0),
                                    permute(b, 0, 4, 5, 6, 0, 0, 0, 0), 0x0E);
  const Vec cd = _mm256_blend_epi32(permute(c, 0, 0, 0, 0, 0, 1, 2, 0),
                                    permute(d, 0, 0, 0, 0, 0, 0, 0, 0), 0x80);
  out[1] = _mm256_blend_epi32(ab, cd, 0xF0);
  out[2] = _mm256_blend_epi32(permute(d, 1, 2, 0, 0, 0, 4, 5, 6), permute(c, 0, 0, 4, 5, 6, 0, 0, 0),
                              0x1C);
}

// Packed colours of 16 pixels in the in-lane unpack order: low holds pixels
// 0-3 and 8-11, high pixels 4-7 and 12-15.
inline void gather_colours(const PaletteKit& k, Vec entries, Vec& low, Vec& high) {
  const Vec zero = _mm256_setzero_si256();
  low = gather32(k.packed, _mm256_unpacklo_epi16(entries, zero));
  high = gather32(k.packed, _mm256_unpackhi_epi16(entries, zero));
}

// The smallest of 16 lanes.
inline int smallest(Vec v) {
  const __m128i m = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(m)) & 0xFFFF;
}

// One channel of 32 pixels from the stretch of its plane at stretch: each
// shuffle covers 16 keys, and bit 4, 5, 6 of the offset (moved to the top of
// its byte in select[0], [1], [2]) picks between halves of the stretch.
template <int kLevels>
inline Vec window_plane(const std::uint8_t* stretch, Vec offsets, const Vec* select) {
  if constexpr (kLevels == 0) {
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stretch))),
        offsets);
  } else {
    constexpr int kHalf = window_keys(kLevels - 1);
    return select_bytes(window_plane<kLevels - 1>(stretch, offsets, select),
                        window_plane<kLevels - 1>(stretch + kHalf, offsets, select),
                        select[kLevels - 1]);
  }
}

// Per 128-bit lane, the third q of the 48 output bytes of that lane's 16
// pixels, from their red, green and blue bytes moved by rotate.
inline Vec interleaved(const PaletteKit& k, int q, Vec red, Vec green, Vec blue) {
  return select_bytes(select_bytes(red, green, k.green_bytes[q]), blue, k.blue_bytes[q]);
}

// The colours of 32 pixels from the stretch of keys at base, given their
// offsets from base as bytes in pixel order, to 96 output bytes.
template <int kLevels>
inline void window_colours(const PaletteKit& k, int base, Vec offsets, Vec out[3]) {
  const Vec select[3] = {_mm256_slli_epi16(offsets, 3), _mm256_slli_epi16(offsets, 2),
                         _mm256_slli_epi16(offsets, 1)};
  const auto plane = [&](int c) {
    return _mm256_shuffle_epi8(window_plane<kLevels>(k.planes[c] + base, offsets, select),
                               k.rotate[c]);
  };
  const Vec red = plane(0), green = plane(1), blue = plane(2);
  const Vec first_third = interleaved(k, 0, red, green, blue);
  const Vec second_third = interleaved(k, 1, red, green, blue);
  const Vec last_third = interleaved(k, 2, red, green, blue);
  out[0] = _mm256_permute2x128_si256(first_third, second_third, 0x20);
  out[1] = _mm256_permute2x128_si256(last_third, first_third, 0x30);
  out[2] = _mm256_permute2x128_si256(second_third, last_third, 0x31);
}

// Where the next block's window starts: a little below the key of the last
// block's last pixel, its neighbour. Blocks along a photo's row mostly follow
// on from each other, so the shuffles can start at once instead of waiting
// for the block's own smallest key, which takes a long chain of instructions
// to find.
struct LookupState {
  int next_base = 0;
};

constexpr int kWindowSlack = 15;

// Colours through the window of kLevels levels that starts at base, or as
// near it as the palette's end allows, when every key of the block lies in
// it.
template <int kLevels>
inline bool window_fits(const PaletteKit& k, int base, Vec even_keys, Vec odd_keys, Vec out[3]) {
  if (base > k.last_base[kLevels]) base = k.last_base[kLevels];
  const Vec origin = set1_16(base);
  const Vec even_offsets = _mm256_sub_epi16(even_keys, origin);
  const Vec odd_offsets = _mm256_sub_epi16(odd_keys, origin);
  if (!_mm256_testz_si256(_mm256_or_si256(even_offsets, odd_offsets), k.outside[kLevels]))
    return false;
  window_colours<kLevels>(k, base,
                          _mm256_or_si256(even_offsets, _mm256_slli_epi16(odd_offsets, 8)), out);
  return true;
}

// The blocks whose keys miss the guessed window, about one in ten in a
// photo: through the window at their smallest key, a wider window, or, with
// keys too far apart, by gathering. Out of line, so that the common path
// inlined in the block loop stays small and keeps its registers.
__attribute__((noinline)) void far_colours(const PaletteKit& k, Vec even, Vec odd, Vec even_keys,
                                           Vec odd_keys, Vec out[3]) {
  const int low = smallest(_mm256_min_epu16(even_keys, odd_keys));
  if (window_fits<1>(k, low, even_keys, odd_keys, out)) return;
  if (window_fits<2>(k, low, even_keys, odd_keys, out)) return;
  if (window_fits<kWindowLevels>(k, low, even_keys, odd_keys, out)) return;
  // The gathers read entries in pixel order (the unpacks give pixels 0..7
  // and 16..23, 8..15 and 24..31).
  const Vec front = _mm256_unpacklo_epi16(even, odd);
  const Vec back = _mm256_unpackhi_epi16(even, odd);
  Vec a, b, c, d;
  gather_colours(k, _mm256_permute2x128_si256(front, back, 0x20), a, b);
  gather_colours(k, _mm256_permute2x128_si256(front, back, 0x31), c, d);
  squeeze(k, a, b, c, d, out);
}

__attribute__((always_inline)) inline void colours(const PaletteKit& k, LookupState& state,
                                                   Vec even, Vec odd, Vec out[3]) {
  const Vec even_keys = _mm256_srl_epi16(even, k.key_shift);
  const Vec odd_keys = _mm256_srl_epi16(odd, k.key_shift);
  const int guess = state.next_base;
  const int below_last = _mm256_extract_epi16(odd_keys, 15) - kWindowSlack;
  state.next_base = below_last < 0 ? 0 : below_last;
  if (__builtin_expect(window_fits<1>(k, guess, even_keys, odd_keys, out), 1)) return;
  far_colours(k, even, odd, even_keys, odd_keys, out);
}

#include "render/kernels/relief_walk.h"

}  // namespace

void render_rows_avx2(const ReliefFrame& frame) { shade_frame_rows<Kernel>(frame); }

void render_lit_rows_avx2(const LitRows& rows) { shade_lit_rows(rows); }
