// Compressed SoundFonts (SF3) keep each sample as an Ogg Vorbis stream in the sample chunk, with
// the compressed flag in its sample type. Such a file is decoded once at load into ordinary
// 16-bit sample data, and its sample headers are rewritten to the decoded positions, so that the
// store, the player and the loader GUI see an ordinary SoundFont.
#pragma once

#include "sampler/soundfont/SoundfontData.h"

namespace sampler {

// sfSampleType bit of a sample stored as an Ogg Vorbis stream.
constexpr uint16_t kSampleCompressed = 0x10;

// True when any sample header carries the compressed flag.
bool hasCompressedSamples(const SoundfontData& data);

// Replaces the sample data (smplBytes bytes as the file holds them) with decoded 16-bit samples
// and rewrites every sample header but the terminal one to match:
// - a compressed sample's start and end are byte offsets of its stream in the chunk; it becomes
//   start = where its decoded samples begin, end = start + their count, and its loop points,
//   which the file gives relative to the sample's start, are moved by start. The flag is cleared.
//   A stream that does not decode (or lies outside the chunk) becomes an empty sample: silence.
// - a sample stored uncompressed keeps its samples and its loop points relative to its start.
//   Samples stored uncompressed are copied once whatever the number of headers that point at
//   them: headers whose samples overlap share one copy of them all, as they share the file's.
// Every sample is followed by 46 zero samples, as in an ordinary file (where samples overlap,
// the last of them). A stream shared by several headers is decoded once. The decoded total is
// bounded by the chunk's size, so a small file cannot ask for gigabytes.
// The streams decode on one thread per core, each straight into its place in the one buffer of
// decoded samples; the samples are the same whatever the number of threads.
void decodeCompressedSamples(SoundfontData& data, uint32_t smplBytes);
// The same on at most threads threads (at least one).
void decodeCompressedSamples(SoundfontData& data, uint32_t smplBytes, unsigned threads);

} // namespace sampler
