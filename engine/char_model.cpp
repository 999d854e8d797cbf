/*
 * Reads, checks and writes the classifier's table file, and holds the copy compiled into the
 * library. LoadCharModel checks the header fields in turn, then the payload checksum, before it
 * decodes anything; only then does it fill the model from the little-endian payload. SaveCharModel
 * writes the same layout back and computes the checksum last. The embedded copy is decoded on the
 * first call of EmbeddedCharModel or EmbeddedCharModelValid, and blank tables replace it when it
 * is invalid.
 */
#include "engine/char_model.h"

#include <cstring>

namespace lpr {

// Defined by the file generated from engine/model/char_model.bin at build time.
extern const unsigned char kEmbeddedCharModel[];
extern const std::size_t kEmbeddedCharModelSize;

namespace {

constexpr char kMagic[8] = {'K', 'S', 'C', 'H', 'R', 'M', 'D', 'L'};

// Assembles four bytes least significant first, so the result depends neither on the host's byte
// order nor on the pointer's alignment.
uint32_t ReadU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// 32-bit FNV-1a with its standard offset basis and prime: each byte is folded in by XOR before the
// multiply.
uint32_t Fnv1a(const uint8_t *p, std::size_t n) {
    uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    return hash;
}

// Copies n little-endian int16 values out of the byte stream.
const uint8_t *ReadInt16s(const uint8_t *p, int16_t *out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, p += 2) {
        // The two bytes are joined as an unsigned value and then cast, so stored values of 0x8000
        // and above come back negative.
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    }
    return p;
}

const uint8_t *ReadInt32s(const uint8_t *p, int32_t *out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        out[i] = static_cast<int32_t>(ReadU32(p));
    }
    return p;
}

uint8_t *WriteInt16s(uint8_t *p, const int16_t *in, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, p += 2) {
        const auto v = static_cast<uint16_t>(in[i]);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    return p;
}

uint8_t *WriteInt32s(uint8_t *p, const int32_t *in, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        WriteU32(p, static_cast<uint32_t>(in[i]));
    }
    return p;
}

// Value counts of the four payload tables, in file order; at 2 or 4 bytes each they add up to
// kCharModelFileSize minus the header.
constexpr std::size_t kComponentValues = std::size_t{kPcaComponents} * kCharFeatureSize;
constexpr std::size_t kMeanValues = std::size_t{kCharClassCount} * kPcaComponents;
constexpr std::size_t kAxisValues = std::size_t{kCharClassCount} * kMqdfAxes * kPcaComponents;
constexpr std::size_t kWeightValues = std::size_t{kCharClassCount} * kMqdfWeights;

struct Embedded_Model {
    Char_Model model;
    bool valid;
};

const Embedded_Model &Embedded() {
    // Static storage: the tables are 860 kB, too large for a stack and never freed.
    static Embedded_Model embedded;
    // The lambda runs once, on the first call, under the language's guarantee for function-local
    // statics; later calls only return the stored tables.
    static const bool loaded = [] {
        embedded.valid = LoadCharModelOrBlank(kEmbeddedCharModel, kEmbeddedCharModelSize,
                                              &embedded.model) == kCharModelOk;
        return true;
    }();
    (void)loaded;
    return embedded;
}

} // namespace

int32_t LoadCharModel(const uint8_t *bytes, std::size_t size, Char_Model *model) {
    // Each check returns before model is touched, and model is written only after the checksum
    // matches, so a failed load leaves it as it was.
    if (bytes == nullptr || size != kCharModelFileSize) {
        return kCharModelWrongSize;
    }
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        return kCharModelWrongMagic;
    }
    if (ReadU32(bytes + 8) != kCharModelFormatVersion) {
        return kCharModelWrongVersion;
    }
    if (ReadU32(bytes + 12) != static_cast<uint32_t>(kCharClassCount) ||
        ReadU32(bytes + 16) != static_cast<uint32_t>(kCharFeatureSize) ||
        ReadU32(bytes + 20) != static_cast<uint32_t>(kPcaComponents) ||
        ReadU32(bytes + 24) != static_cast<uint32_t>(kMqdfAxes)) {
        return kCharModelWrongShape;
    }
    // The divisor is stored as uint32 and read as int32, so a stored value of 2^31 or more turns
    // negative and is refused along with 0.
    const auto divisor = static_cast<int32_t>(ReadU32(bytes + 28));
    if (divisor <= 0) {
        return kCharModelBadDivisor;
    }
    const uint8_t *payload = bytes + kCharModelHeaderSize;
    // The checksum covers only the payload from offset 64; the revision and the reserved bytes
    // 40..63 are not checked.
    if (ReadU32(bytes + 36) != Fnv1a(payload, kCharModelFileSize - kCharModelHeaderSize)) {
        return kCharModelBadChecksum;
    }
    const uint8_t *p = payload;
    p = ReadInt16s(p, &model->components[0][0], kComponentValues);
    p = ReadInt16s(p, &model->means[0][0], kMeanValues);
    p = ReadInt16s(p, &model->axes[0][0][0], kAxisValues);
    ReadInt32s(p, &model->weights[0][0], kWeightValues);
    model->divisor = divisor;
    model->revision = ReadU32(bytes + 32);
    return kCharModelOk;
}

void BlankCharModel(Char_Model *model) {
    // Zero means, axes and weights give every class identical tables, so any input lands at the
    // same distance from each; only the constant term and the divisor are set.
    std::memset(model, 0, sizeof *model);
    model->divisor = 177;
    // Equal positive distances: the best-to-second ratio is 1, confidence 0.
    for (int32_t c = 0; c < kCharClassCount; ++c) {
        model->weights[c][kMqdfAxes] = 1 << 20;
    }
}

int32_t LoadCharModelOrBlank(const uint8_t *bytes, std::size_t size, Char_Model *model) {
    const int32_t result = LoadCharModel(bytes, size, model);
    if (result != kCharModelOk) {
        // On any error model is overwritten with blank tables, so the caller always gets usable
        // tables and still learns the reason from the code.
        BlankCharModel(model);
    }
    return result;
}

void SaveCharModel(const Char_Model &model, uint8_t *bytes) {
    // Zeroing the whole header first leaves the reserved bytes 40..63 zero.
    std::memset(bytes, 0, kCharModelHeaderSize);
    std::memcpy(bytes, kMagic, sizeof kMagic);
    WriteU32(bytes + 8, kCharModelFormatVersion);
    WriteU32(bytes + 12, static_cast<uint32_t>(kCharClassCount));
    WriteU32(bytes + 16, static_cast<uint32_t>(kCharFeatureSize));
    WriteU32(bytes + 20, static_cast<uint32_t>(kPcaComponents));
    WriteU32(bytes + 24, static_cast<uint32_t>(kMqdfAxes));
    WriteU32(bytes + 28, static_cast<uint32_t>(model.divisor));
    WriteU32(bytes + 32, model.revision);
    uint8_t *payload = bytes + kCharModelHeaderSize;
    uint8_t *p = payload;
    p = WriteInt16s(p, &model.components[0][0], kComponentValues);
    p = WriteInt16s(p, &model.means[0][0], kMeanValues);
    p = WriteInt16s(p, &model.axes[0][0][0], kAxisValues);
    WriteInt32s(p, &model.weights[0][0], kWeightValues);
    // The checksum is computed last, over the payload just written, with the same function
    // LoadCharModel checks, so the output loads back.
    WriteU32(bytes + 36, Fnv1a(payload, kCharModelFileSize - kCharModelHeaderSize));
}

std::vector<uint8_t> SaveCharModel(const Char_Model &model) {
    std::vector<uint8_t> bytes(kCharModelFileSize);
    SaveCharModel(model, bytes.data());
    return bytes;
}

const Char_Model &EmbeddedCharModel() {
    return Embedded().model;
}

bool EmbeddedCharModelValid() {
    return Embedded().valid;
}

} // namespace lpr
