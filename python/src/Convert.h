#pragma once

// Conversions between Python values and the layer's types: bytes-like
// objects to byte vectors and fixed-size arrays, and the layer's enums
// to and from the short lower-case names the package uses ("gpif",
// "full", "1k", "a").

#include <fpcard/Card.h>
#include <fpcard/Image.h>
#include <fpcard/Model.h>

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fpcard::python {

// Any bytes-like object (bytes, bytearray, memoryview, a sequence of ints).
std::vector<std::uint8_t> ToBytes(const pybind11::handle& object, const char* what);

template <std::size_t N>
std::array<std::uint8_t, N> ToArray(const pybind11::handle& object, const char* what) {
    const std::vector<std::uint8_t> bytes = ToBytes(object, what);
    if (bytes.size() != N)
        throw pybind11::value_error(std::string(what) + " must be " + std::to_string(N) + " bytes, not " +
                                    std::to_string(bytes.size()));
    std::array<std::uint8_t, N> out{};
    std::memcpy(out.data(), bytes.data(), N);
    return out;
}

template <typename Container>
pybind11::bytes AsBytes(const Container& bytes) {
    return pybind11::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const char* GenerationName(Generation generation);
const char* SensorName(SensorFamily sensor);
const char* ReaderKindName(ReaderKind reader);
const char* CardKindShortName(CardKind kind);
ImageSize ParseImageSize(const std::string& name);
KeyType ParseKeyType(const std::string& name);

// `keys`: None (the transport key), one 6-byte key, or an iterable of them.
KeySet ToKeySet(const pybind11::handle& keys, const std::string& keyType);

}  // namespace fpcard::python
