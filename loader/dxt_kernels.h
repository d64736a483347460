// The block-row decoders of each instruction set. All of them give the same
// bytes: the scalar ones are the reference, the others are tested against it,
// and loader/kernel_tables.h says which one each level runs.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes `count` consecutive blocks side by side, block j into pixel columns
// 4j to 4j + 3 of four pixel rows `stride` bytes apart. Every bit pattern
// decodes; nothing outside those 4 x 4 * count pixels is written.
using BlockRowDecoderFunction = void(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
using BlockRowDecoder = BlockRowDecoderFunction*;

// dxt1: one colour part; dxt3: explicit 4-bit alpha, then a colour part;
// dxt5: interpolated alpha, then a colour part.
BlockRowDecoderFunction decode_dxt1_row_scalar, decode_dxt3_row_scalar, decode_dxt5_row_scalar;
// One block at a time.
BlockRowDecoderFunction decode_dxt1_row_sse2, decode_dxt3_row_sse2, decode_dxt5_row_sse2;
// Two blocks per step; an odd last block goes through the SSE2 decoder.
BlockRowDecoderFunction decode_dxt1_row_avx2, decode_dxt3_row_avx2, decode_dxt5_row_avx2;
