// Helpers of the resource compiler's tests: a scratch folder, compiling text, reading results.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler.h"

namespace rctest {

class ScratchDir {
 public:
  ScratchDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/winrc-XXXXXX";
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = base;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string &dir() const { return dir_; }
  std::string Write(const std::string &relative, const std::string &bytes) const {
    std::string path = dir_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::string dir_;
};

inline winrc::Compilation Compile(const ScratchDir &dir, const std::string &script,
                                  const winrc::CompileOptions &options = {}) {
  return winrc::CompileText(script, "test.rc", dir.dir(), options);
}

// The error message of a script that must fail (empty when it compiled).
inline std::string CompileFailure(const ScratchDir &dir, const std::string &script,
                                  const winrc::CompileOptions &options = {}) {
  try {
    Compile(dir, script, options);
  } catch (const winrc::CompileError &e) {
    return e.what();
  }
  return std::string();
}

inline const winrc::Resource *FindResource(const winrc::Compilation &c, const winrc::ResId &type,
                                           const winrc::ResId &name) {
  for (const winrc::Resource &r : c.resources)
    if (r.type == type && r.name == name) return &r;
  return nullptr;
}

inline std::vector<uint8_t> DataOf(const winrc::Compilation &c, uint16_t type, uint16_t name) {
  const winrc::Resource *r = FindResource(c, winrc::ResId::Ordinal(type), winrc::ResId::Ordinal(name));
  return r ? r->data : std::vector<uint8_t>();
}

// Little-endian expected bytes.
class Bytes {
 public:
  Bytes &U8(uint32_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes &U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes &U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes &Text(const std::u16string &s) {
    for (char16_t c : s) U16(c);
    return U16(0);
  }
  Bytes &Pad4() {
    while (b_.size() % 4) U8(0);
    return *this;
  }
  Bytes &Raw(const std::string &s) {
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  const std::vector<uint8_t> &get() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

inline uint32_t Le16(const std::vector<uint8_t> &b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
inline uint32_t Le32(const std::vector<uint8_t> &b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

}  // namespace rctest
