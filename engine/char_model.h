// The character classifier's trained tables and the versioned binary file that carries them.
// The shipped file (engine/model/char_model.bin) is compiled into the library as a byte array,
// so the engine opens no file at run time; tools load and write other files with the same
// functions.
//
// File format, version 1. Every number is little-endian; the file is exactly
// kCharModelFileSize bytes.
//
//   offset  size  field
//        0     8  magic "KSCHRMDL"
//        8     4  uint32 format version (1)
//       12     4  uint32 class count (85)
//       16     4  uint32 feature count (512)
//       20     4  uint32 component count (128)
//       24     4  uint32 axes per class (32)
//       28     4  int32 divisor (greater than 0; 177 for our tables)
//       32     4  uint32 revision: the training's own number, for people and logs only
//       36     4  uint32 FNV-1a (32-bit) checksum of every byte from offset 64 to the end
//       40    24  zero
//       64        int16 components[128][512]   (row k: component k over the features)
//                 int16 means[85][128]         (class means in the component space)
//                 int16 axes[85][32][128]      (unit axes scaled to length 1024)
//                 int32 weights[85][33]        (32 axis weights in 1/1024, then a constant)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/char_classes.h"
#include "engine/char_features.h"

namespace lpr {

constexpr int32_t kPcaComponents = 128;
constexpr int32_t kMqdfAxes = 32;
constexpr int32_t kMqdfWeights = kMqdfAxes + 1;
constexpr uint32_t kCharModelFormatVersion = 1;
constexpr std::size_t kCharModelHeaderSize = 64;
constexpr std::size_t kCharModelFileSize =
    kCharModelHeaderSize +
    2 * (std::size_t{kPcaComponents} * kCharFeatureSize +
         std::size_t{kCharClassCount} * kPcaComponents +
         std::size_t{kCharClassCount} * kMqdfAxes * kPcaComponents) +
    4 * std::size_t{kCharClassCount} * kMqdfWeights;

// Fixed-point scales of the classifier's distance, named once for the engine and its trainer.
// With x the projection and m a class mean:
//   first stage   t = (x - m) >> kMeanDifferenceShift,  d1 = sum((t * t) >> kMeanSquareShift),
//                 times kMilitaryDistanceFactor for the military region classes;
//   second stage  p = sum(((x - m) * axis) >> kAxisShift)  (axes have length 1 << kAxisShift),
//                 s = sum((((p * p) >> kAxisSquareShift) * weight) >> kWeightShift)
//                 (weights in 1/1024),
//                 d = (((d1 - s) * kDistanceScale) / divisor + constant) >> kDistanceShift.
// The trained tables keep |t| and |p| below 46,341 (their squares within 32 bits), d1 times
// kMilitaryDistanceFactor and every product within 32 bits; the engine saturates beyond.
constexpr int32_t kMeanDifferenceShift = 1;
constexpr int32_t kMeanSquareShift = 8;
constexpr int32_t kMilitaryDistanceFactor = 8;
constexpr int32_t kAxisShift = 10;
constexpr int32_t kAxisSquareShift = 12;
constexpr int32_t kWeightShift = 8;
constexpr int32_t kWeightUnit = 1024; // axis weights are in 1/1024
constexpr int32_t kDistanceScale = 64;
constexpr int32_t kDistanceShift = 10;
// Prescaled coordinates and scale ratios are 16.16 fixed point; sizes below 2^15 times
// ratios below 2^16 stay within 32 bits.
constexpr int32_t kPrescaleShift = 16;
constexpr int32_t kPrescaleOne = 1 << kPrescaleShift;
constexpr int32_t kPrescaleHalf = 1 << (kPrescaleShift - 1);

struct Char_Model {
    int16_t components[kPcaComponents][kCharFeatureSize];
    int16_t means[kCharClassCount][kPcaComponents];
    int16_t axes[kCharClassCount][kMqdfAxes][kPcaComponents];
    int32_t weights[kCharClassCount][kMqdfWeights];
    int32_t divisor;
    uint32_t revision;
};

// Load results.
constexpr int32_t kCharModelOk = 0;
constexpr int32_t kCharModelWrongSize = -1;
constexpr int32_t kCharModelWrongMagic = -2;
constexpr int32_t kCharModelWrongVersion = -3;
constexpr int32_t kCharModelWrongShape = -4;
constexpr int32_t kCharModelBadChecksum = -5;
constexpr int32_t kCharModelBadDivisor = -6;

// Reads a model file image into model. Returns kCharModelOk, or a negative code (and leaves
// model untouched) when the bytes are not a valid version-1 file.
int32_t LoadCharModel(const uint8_t *bytes, std::size_t size, Char_Model *model);

// Tables under which every class is equally far from everything, so every reading has
// confidence 0 and no plate text is accepted.
void BlankCharModel(Char_Model *model);

// LoadCharModel, falling back to BlankCharModel when the bytes are not a valid model.
int32_t LoadCharModelOrBlank(const uint8_t *bytes, std::size_t size, Char_Model *model);

// Writes the model as kCharModelFileSize bytes.
void SaveCharModel(const Char_Model &model, uint8_t *bytes);
std::vector<uint8_t> SaveCharModel(const Char_Model &model);

// The tables compiled into the engine, read once on first use.
const Char_Model &EmbeddedCharModel();

// True when the compiled-in file was a valid model (a build check; the engine falls back to
// blank tables otherwise).
bool EmbeddedCharModelValid();

} // namespace lpr
