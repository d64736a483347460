// The block-row decoders of each instruction set, behind the one
// BlockRowDecoder per variant that the loader uses. All of them give the same
// bytes; the scalar ones are the reference, the others are chosen by
// simd_level() and are tested against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/cpu_features.h"
#include "loader/dxt_blocks.h"

struct DxtKernels {
    BlockRowDecoder dxt1, dxt3, dxt5;
};

void decode_dxt1_row_scalar(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt3_row_scalar(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt5_row_scalar(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt1_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt3_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt5_row_sse2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt1_row_avx2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt3_row_avx2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);
void decode_dxt5_row_avx2(const uint8_t* blocks, size_t count, uint8_t* destination, size_t stride);

// The decoders of one level; SSSE3 adds nothing for blocks and uses SSE2's.
const DxtKernels& dxt_kernels(SimdLevel level);
