// The relief kernel for AVX-512 (F, BW, VL, VBMI), 64 pixels a block: the
// instructions behind the shared walk (relief_walk.h), and the palette
// lookup. The 512-entry palette lives in 24 registers and is looked up with
// byte permutes, so only the light table is ever gathered.
#include "render/kernels/render_kernels.h"

#include <immintrin.h>

namespace {

using Vec = __m512i;
using LaneMask = __mmask32;
constexpr int kBlock = 64;

inline Vec load(const void* p) { return _mm512_loadu_si512(p); }
inline void store(void* p, Vec v) { _mm512_storeu_si512(p, v); }
inline Vec set1_16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
inline Vec set1_32(int v) { return _mm512_set1_epi32(v); }
inline Vec add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
inline Vec sub16(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
inline Vec min_u16(Vec a, Vec b) { return _mm512_min_epu16(a, b); }
inline Vec and_bits(Vec a, Vec b) { return _mm512_and_si512(a, b); }
inline Vec or_bits(Vec a, Vec b) { return _mm512_or_si512(a, b); }
template <int kShift>
inline Vec srli16(Vec v) { return _mm512_srli_epi16(v, kShift); }
template <int kShift>
inline Vec slli16(Vec v) { return _mm512_slli_epi16(v, kShift); }
inline Vec unpacklo8(Vec a, Vec b) { return _mm512_unpacklo_epi8(a, b); }
inline Vec unpackhi8(Vec a, Vec b) { return _mm512_unpackhi_epi8(a, b); }
inline Vec unpacklo16(Vec a, Vec b) { return _mm512_unpacklo_epi16(a, b); }
inline Vec unpackhi16(Vec a, Vec b) { return _mm512_unpackhi_epi16(a, b); }
inline Vec maddubs16(Vec a, Vec b) { return _mm512_maddubs_epi16(a, b); }
inline Vec madd16(Vec a, Vec b) { return _mm512_madd_epi16(a, b); }
inline Vec packus16(Vec a, Vec b) { return _mm512_packus_epi16(a, b); }
inline Vec packus32(Vec a, Vec b) { return _mm512_packus_epi32(a, b); }
inline Vec divide_by_100(Vec v) {
  return srli16<kDivideBy100Shift - 16>(_mm512_mulhi_epu16(v, set1_16(kDivideBy100Multiplier)));
}

// (colour * (100 - t) + source * t) / 100 for a register of bytes: each
// byte of colour paired with that of source for one multiply-add.
inline Vec blend_bytes(Vec weights, Vec colour, Vec source) {
  const Vec low = maddubs16(unpacklo8(colour, source), weights);
  const Vec high = maddubs16(unpackhi8(colour, source), weights);
  return packus16(divide_by_100(low), divide_by_100(high));
}

// The zero-masking form, because the plain one starts from an undefined
// register.
inline Vec narrow32(Vec a, Vec b) {
  return _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                        packus32(a, b));
}
inline Vec narrow32_to_bytes(Vec a, Vec b, Vec c, Vec d) {
  // The packs give, per 128-bit lane, four bytes of each of a, b, c, d.
  const Vec order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm512_maskz_permutexvar_epi32(0xFFFF, order,
                                        _mm512_packus_epi16(packus32(a, b), packus32(c, d)));
}

inline LaneMask lanes_within(Vec v, Vec low, Vec span) {
  return _mm512_cmple_epu16_mask(_mm512_sub_epi16(v, low), span);
}

// unpacklo16 takes lanes 0-3, 8-11, 16-19 and 24-27, unpackhi16 the others.
inline LaneMask first_lanes(LaneMask m) { return m & 0x0F0F0F0Fu; }
inline LaneMask second_lanes(LaneMask m) { return m & 0xF0F0F0F0u; }

// Load 32 bits at each entry and keep the low byte or half. The merging
// form with a zero source, because the plain one starts from an undefined
// register.
inline Vec gather8(const std::uint8_t* table, Vec index) {
  const Vec words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, index, table, 1);
  return _mm512_and_si512(words, _mm512_set1_epi32(0xFF));
}

inline Vec gather16(const std::uint16_t* table, Vec index) {
  const Vec words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, index, table, 2);
  return _mm512_and_si512(words, _mm512_set1_epi32(0xFFFF));
}

// Byte tables for the permutes that interleave the channels, filled at
// compile time.
struct ByteIndex {
  alignas(64) std::uint8_t red_green[3][64];  // output byte -> R plane (p) or G plane (64 + p)
  alignas(64) std::uint8_t blue[3][64];       // output byte -> B plane (p)
  std::uint64_t blue_mask[3];                 // output bytes that are blue
};

constexpr ByteIndex make_byte_index() {
  ByteIndex t{};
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

struct PaletteKit {
  Vec red[8], green[8], blue[8];  // palette planes, 64 entries per register
  Vec red_green[3], blue_index[3];
  __mmask64 blue_mask[3];
};

inline PaletteKit make_palette_kit(const ReliefFrame& f) {
  PaletteKit k;
  for (int i = 0; i < 8; ++i) {
    k.red[i] = load(f.planes[0] + 64 * i);
    k.green[i] = load(f.planes[1] + 64 * i);
    k.blue[i] = load(f.planes[2] + 64 * i);
  }
  for (int q = 0; q < 3; ++q) {
    k.red_green[q] = load(kIndex.red_green[q]);
    k.blue_index[q] = load(kIndex.blue[q]);
    k.blue_mask[q] = kIndex.blue_mask[q];
  }
  return k;
}

// One colour channel of 64 palette entries: entry bits 0..6 pick within a
// pair of registers, bit 7 (in the low byte) and bit 8 pick the pair.
inline Vec channel(const Vec* plane, Vec low, __mmask64 bit7, __mmask64 bit8) {
  const Vec a = _mm512_permutex2var_epi8(plane[0], low, plane[1]);
  const Vec b = _mm512_permutex2var_epi8(plane[2], low, plane[3]);
  const Vec c = _mm512_permutex2var_epi8(plane[4], low, plane[5]);
  const Vec d = _mm512_permutex2var_epi8(plane[6], low, plane[7]);
  return _mm512_mask_blend_epi8(bit8, _mm512_mask_blend_epi8(bit7, a, b),
                                _mm512_mask_blend_epi8(bit7, c, d));
}

// The lookup keeps nothing from block to block.
struct LookupState {};

// The low and the high bytes of the entries come out in pixel order from
// the even and odd lanes by masks and shifts.
inline void colours(const PaletteKit& k, LookupState&, Vec even, Vec odd, Vec out[3]) {
  const Vec low_bytes = set1_16(0xFF);
  const Vec low = or_bits(and_bits(even, low_bytes), slli16<8>(odd));
  const Vec high = or_bits(srli16<8>(even), and_bits(odd, set1_16(0xFF00)));
  const __mmask64 bit7 = _mm512_test_epi8_mask(low, _mm512_set1_epi8(static_cast<char>(0x80)));
  const __mmask64 bit8 = _mm512_test_epi8_mask(high, _mm512_set1_epi8(1));
  const Vec r = channel(k.red, low, bit7, bit8);
  const Vec g = channel(k.green, low, bit7, bit8);
  const Vec b = channel(k.blue, low, bit7, bit8);
  for (int q = 0; q < 3; ++q)
    out[q] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(r, k.red_green[q], g),
                                          k.blue_mask[q], k.blue_index[q], b);
}

#include "render/kernels/relief_walk.h"

}  // namespace

void render_rows_avx512(const ReliefFrame& frame) { shade_frame_rows<Kernel>(frame); }

void render_lit_rows_avx512(const LitRows& rows) { shade_lit_rows(rows); }
