// The relief kernel for WebAssembly's 128-bit SIMD, 16 pixels a block: the
// instructions behind the shared walk (relief_walk.h), and the palette
// lookup. Colours come from byte swizzles of the stretch of the palette that
// a block's keys span; only blocks whose keys lie too far apart look them up
// one by one. WebAssembly has no gather, so the light table's entries are
// read one by one too.
#include "render/kernels/render_kernels.h"

#include <wasm_simd128.h>

namespace {

using Vec = v128_t;
using LaneMask = unsigned;  // wasm_i16x8_bitmask: one bit a 16-bit lane
constexpr int kBlock = 16;

inline Vec load(const void* p) { return wasm_v128_load(p); }
inline void store(void* p, Vec v) { wasm_v128_store(p, v); }
inline Vec set1_16(int v) { return wasm_i16x8_splat(static_cast<std::int16_t>(v)); }
inline Vec set1_32(int v) { return wasm_i32x4_splat(v); }
inline Vec add16(Vec a, Vec b) { return wasm_i16x8_add(a, b); }
inline Vec sub16(Vec a, Vec b) { return wasm_i16x8_sub(a, b); }
inline Vec min_u16(Vec a, Vec b) { return wasm_u16x8_min(a, b); }
inline Vec and_bits(Vec a, Vec b) { return wasm_v128_and(a, b); }
template <int kShift>
inline Vec srli16(Vec v) { return wasm_u16x8_shr(v, kShift); }
template <int kShift>
inline Vec slli16(Vec v) { return wasm_i16x8_shl(v, kShift); }
inline Vec unpacklo16(Vec a, Vec b) { return wasm_i16x8_shuffle(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
inline Vec unpackhi16(Vec a, Vec b) { return wasm_i16x8_shuffle(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
inline Vec madd16(Vec a, Vec b) { return wasm_i32x4_dot_i16x8(a, b); }

inline Vec packus16(Vec a, Vec b) { return wasm_u8x16_narrow_i16x8(a, b); }
inline Vec packus32(Vec a, Vec b) { return wasm_u16x8_narrow_i32x4(a, b); }
// One 128-bit lane: the packs keep the order.
inline Vec narrow32(Vec a, Vec b) { return packus32(a, b); }
inline Vec narrow32_to_bytes(Vec a, Vec b, Vec c, Vec d) {
  return packus16(packus32(a, b), packus32(c, d));
}

// WebAssembly has no multiply-add of bytes and no high multiply of 16-bit
// lanes; its rounding multiply (q15mulr) divides, but V8 follows it with a
// fix for the one product that overflows, four more instructions. Its
// multiply-add of 16-bit pairs (dot) is one instruction on x86, pmaddwd,
// and does both: each colour byte and source byte widened to a pair in a
// 32-bit lane, a dot with the weights gives the sum, at most 25500, and a
// dot of that sum with the multiplier in the lane's low half multiplies it
// for the division.
inline Vec blend_quarter(Vec pairs, Vec weights, Vec multiplier) {
  return wasm_u32x4_shr(wasm_i32x4_dot_i16x8(wasm_i32x4_dot_i16x8(pairs, weights), multiplier),
                        kDivideBy100Shift);
}

inline Vec blend_bytes(Vec weights, Vec colour, Vec source) {
  const Vec pair_weights = wasm_u16x8_extend_low_u8x16(weights);  // 100 - t, t
  const Vec multiplier = set1_32(kDivideBy100Multiplier);
  const Vec low = wasm_i8x16_shuffle(colour, source, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                     6, 22, 7, 23);
  const Vec high = wasm_i8x16_shuffle(colour, source, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                      29, 14, 30, 15, 31);
  const auto quarter = [&](Vec pairs) { return blend_quarter(pairs, pair_weights, multiplier); };
  return packus16(packus32(quarter(wasm_u16x8_extend_low_u8x16(low)),
                           quarter(wasm_u16x8_extend_high_u8x16(low))),
                  packus32(quarter(wasm_u16x8_extend_low_u8x16(high)),
                           quarter(wasm_u16x8_extend_high_u8x16(high))));
}

inline LaneMask lanes_within(Vec v, Vec low, Vec span) {
  return static_cast<LaneMask>(wasm_i16x8_bitmask(wasm_u16x8_le(wasm_i16x8_sub(v, low), span)));
}

// unpacklo16 takes lanes 0-3, unpackhi16 lanes 4-7.
inline LaneMask first_lanes(LaneMask m) { return m & 0x0Fu; }
inline LaneMask second_lanes(LaneMask m) { return m & 0xF0u; }

// No gather instruction: four loads, one a lane.
template <typename Entry>
inline Vec gather(const Entry* table, Vec index) {
  return wasm_u32x4_make(table[wasm_u32x4_extract_lane(index, 0)],
                         table[wasm_u32x4_extract_lane(index, 1)],
                         table[wasm_u32x4_extract_lane(index, 2)],
                         table[wasm_u32x4_extract_lane(index, 3)]);
}

inline Vec gather8(const std::uint8_t* table, Vec index) { return gather(table, index); }
inline Vec gather16(const std::uint16_t* table, Vec index) { return gather(table, index); }

// A swizzle looks 16 bytes up, and gives 0 for an index past them, so a
// stretch of 16 << kLevels keys is looked up with one swizzle per 16 keys,
// each with the offsets moved down 16 further, and their results or-ed: a
// block's keys often lie within 32 of each other in a photo (see the AVX2
// kernel), and near the light's peak within 64 or 128.
constexpr int kWindowLevels = 3;
constexpr int window_keys(int levels) { return 16 << levels; }

// The palette by key (the entry, or for a paired palette the entry / 2, so
// that a window of 32 keys spans 64 entries), for the swizzles.
struct Windows {
  const std::uint8_t* planes[3];
  int keys;  // 256 for a paired palette, else 512
};

inline Windows frame_windows(const ReliefFrame& f) {
  return {{f.paired ? f.pair_planes[0] : f.planes[0], f.paired ? f.pair_planes[1] : f.planes[1],
           f.paired ? f.pair_planes[2] : f.planes[2]},
          f.paired ? kPaletteEntries / 2 : kPaletteEntries};
}

// What the common path needs in the block loop, and the frame, from which
// the blocks that leave it work out the rest out of line: so nothing of
// the kit is handed to a call, and the compiler keeps it in locals.
struct PaletteKit {
  Windows windows;
  int key_shift;  // 1 for a paired palette, else 0
  const ReliefFrame* frame;
};

inline PaletteKit make_palette_kit(const ReliefFrame& f) {
  return {frame_windows(f), f.paired, &f};
}

// A block's palette keys. A shift by the kit's count would be the same, but
// LLVM 14 splits a vector shift by a count it keeps in a local into one
// shift a lane.
inline Vec keys_of(const PaletteKit& k, Vec entries) {
  return k.key_shift ? wasm_u16x8_shr(entries, 1) : entries;
}

// Where the bytes of one channel go in the 48 output bytes of 16 pixels:
// [output third][channel], for each byte of the third the pixel whose
// channel it takes, or -1 for a byte of another channel, which a swizzle
// leaves 0. Constants, so that the engine needs no range check.
struct SpreadTable {
  alignas(16) std::int8_t bytes[3][3][16];
};

constexpr SpreadTable make_spread_table() {
  SpreadTable t{};
  for (int q = 0; q < 3; ++q)
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 16; ++i) {
        const int b = 16 * q + i;
        t.bytes[q][c][i] = static_cast<std::int8_t>(b % 3 == c ? b / 3 : -1);
      }
  return t;
}

constexpr SpreadTable kSpread = make_spread_table();

inline Vec spread(int q, Vec red, Vec green, Vec blue) {
  return wasm_v128_or(wasm_v128_or(wasm_i8x16_swizzle(red, load(kSpread.bytes[q][0])),
                                   wasm_i8x16_swizzle(green, load(kSpread.bytes[q][1]))),
                      wasm_i8x16_swizzle(blue, load(kSpread.bytes[q][2])));
}

// Red, green and blue bytes of 16 pixels to their 48 output bytes,
// interleaved.
inline void interleave(Vec red, Vec green, Vec blue, Vec out[3]) {
  out[0] = spread(0, red, green, blue);
  out[1] = spread(1, red, green, blue);
  out[2] = spread(2, red, green, blue);
}

// One channel of 16 pixels from the stretch of its plane at stretch, the
// offsets moved down 16 for each further part.
template <int kParts>
inline Vec window_plane(const std::uint8_t* stretch, const Vec* offsets) {
  Vec v = wasm_i8x16_swizzle(load(stretch), offsets[0]);
  for (int i = 1; i < kParts; ++i)
    v = wasm_v128_or(v, wasm_i8x16_swizzle(load(stretch + 16 * i), offsets[i]));
  return v;
}

// The colours of 16 pixels from the stretch of keys at base, given their
// offsets from base as bytes in pixel order, to 48 output bytes. An offset
// below 16 * i wraps to 144 or more when moved down, which no swizzle finds.
template <int kLevels>
inline void window_colours(const Windows& w, int base, Vec offsets, Vec out[3]) {
  constexpr int kParts = 1 << kLevels;
  Vec parts[kParts];
  parts[0] = offsets;
  for (int i = 1; i < kParts; ++i) parts[i] = wasm_i8x16_sub(parts[i - 1], wasm_i8x16_splat(16));
  interleave(window_plane<kParts>(w.planes[0] + base, parts),
             window_plane<kParts>(w.planes[1] + base, parts),
             window_plane<kParts>(w.planes[2] + base, parts), out);
}

// Where the next block's window starts: a little below the key of the last
// block's last pixel, as in the AVX2 kernel.
struct LookupState {
  int next_base = 0;
};

constexpr int kWindowSlack = 15;

// Colours through the window of kLevels levels that starts at base, or as
// near it as the palette's end allows, when every key of the block lies in
// it: an offset outside the window has a bit above it set.
template <int kLevels>
inline bool window_fits(const Windows& w, int base, Vec even_keys, Vec odd_keys, Vec out[3]) {
  const int last_base = w.keys - window_keys(kLevels);
  if (base > last_base) base = last_base;
  const Vec origin = set1_16(base);
  const Vec even_offsets = wasm_i16x8_sub(even_keys, origin);
  const Vec odd_offsets = wasm_i16x8_sub(odd_keys, origin);
  const Vec outside = set1_16(-window_keys(kLevels));
  if (wasm_v128_any_true(wasm_v128_and(wasm_v128_or(even_offsets, odd_offsets), outside)))
    return false;
  window_colours<kLevels>(w, base, wasm_v128_or(even_offsets, wasm_i16x8_shl(odd_offsets, 8)),
                          out);
  return true;
}

// The smallest of 8 lanes.
inline int smallest(Vec v) {
  v = wasm_u16x8_min(v, wasm_i16x8_shuffle(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = wasm_u16x8_min(v, wasm_i16x8_shuffle(v, v, 2, 3, 0, 1, 2, 3, 0, 1));
  v = wasm_u16x8_min(v, wasm_i16x8_shuffle(v, v, 1, 0, 1, 0, 1, 0, 1, 0));
  return wasm_u16x8_extract_lane(v, 0);
}

// Entries too far apart for any window: each pixel's colour read on its own.
inline void entry_colours(const ReliefFrame& f, Vec even, Vec odd, Vec out[3]) {
  alignas(16) std::uint16_t entries[2][kBlock / 2];
  store(entries[0], even);
  store(entries[1], odd);
  alignas(16) std::uint8_t bytes[3 * kBlock];
  for (int p = 0; p < kBlock; ++p) {
    const int entry = entries[p % 2][p / 2];
    bytes[3 * p] = f.planes[0][entry];
    bytes[3 * p + 1] = f.planes[1][entry];
    bytes[3 * p + 2] = f.planes[2][entry];
  }
  for (int q = 0; q < 3; ++q) out[q] = load(bytes + kBlock * q);
}

// The blocks whose keys miss the guessed window: through the window at
// their smallest key, a wider window, or one by one. Out of line, so that
// the common path inlined in the block loop stays small.
__attribute__((noinline)) void far_colours(const ReliefFrame& f, Vec even, Vec odd, Vec even_keys,
                                           Vec odd_keys, Vec out[3]) {
  const Windows w = frame_windows(f);
  const int low = smallest(wasm_u16x8_min(even_keys, odd_keys));
  if (window_fits<1>(w, low, even_keys, odd_keys, out)) return;
  if (window_fits<2>(w, low, even_keys, odd_keys, out)) return;
  if (window_fits<kWindowLevels>(w, low, even_keys, odd_keys, out)) return;
  entry_colours(f, even, odd, out);
}

__attribute__((always_inline)) inline void colours(const PaletteKit& k, LookupState& state,
                                                   Vec even, Vec odd, Vec out[3]) {
  const Vec even_keys = keys_of(k, even);
  const Vec odd_keys = keys_of(k, odd);
  const int guess = state.next_base;
  const int below_last = wasm_u16x8_extract_lane(odd_keys, 7) - kWindowSlack;
  state.next_base = below_last < 0 ? 0 : below_last;
  if (__builtin_expect(window_fits<1>(k.windows, guess, even_keys, odd_keys, out), 1)) return;
  // An array of its own for the call: handed out, LLVM would keep every
  // block's colours in memory rather than in locals.
  Vec far[3];
  far_colours(*k.frame, even, odd, even_keys, odd_keys, far);
  out[0] = far[0];
  out[1] = far[1];
  out[2] = far[2];
}

#include "render/kernels/relief_walk.h"

}  // namespace

void render_rows_wasm128(const ReliefFrame& frame) { shade_frame_rows<Kernel>(frame); }

void render_lit_rows_wasm128(const LitRows& rows) { shade_lit_rows(rows); }
