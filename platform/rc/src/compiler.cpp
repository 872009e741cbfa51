// Compilation driver and the writers of the module table, its C++ source and the depfile.
#include "compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "host_files.h"
#include "parser.h"
#include "preprocessor.h"
#include "winplat/resource_table.h"

namespace winrc {
namespace {

Compilation Finish(Preprocessor &pre, std::vector<Token> tokens, const std::string &scriptDir,
                   const CompileOptions &options) {
  Compilation out;
  out.dependencies = pre.Dependencies();
  ParseOptions parse;
  parse.defaultLanguage = options.defaultLanguage;
  parse.fileDirs.push_back(scriptDir);
  parse.fileDirs.insert(parse.fileDirs.end(), options.includeDirs.begin(), options.includeDirs.end());
  out.resources = Parser(std::move(tokens), parse, &out.dependencies).Parse();
  return out;
}

PreprocessOptions Preprocessing(const CompileOptions &options) {
  PreprocessOptions p;
  p.includeDirs = options.includeDirs;
  p.defines = options.defines;
  return p;
}

}  // namespace

Compilation CompileScript(const std::string &path, const CompileOptions &options) {
  Preprocessor pre(Preprocessing(options));
  std::vector<Token> tokens = pre.Run(path);
  return Finish(pre, std::move(tokens), host::DirName(path), options);
}

Compilation CompileText(const std::string &text, const std::string &displayName, const std::string &baseDir,
                        const CompileOptions &options) {
  Preprocessor pre(Preprocessing(options));
  std::vector<Token> tokens = pre.RunSource(text, displayName, baseDir);
  return Finish(pre, std::move(tokens), baseDir, options);
}

std::vector<uint8_t> BuildTable(std::vector<Resource> resources) {
  std::sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) {
    if (!(a.type == b.type)) return a.type < b.type;
    if (!(a.name == b.name)) return a.name < b.name;
    return a.language < b.language;
  });
  const size_t entriesEnd = sizeof(winplat::ResourceTableHeader) + resources.size() * sizeof(winplat::ResourceTableEntry);

  // Names after the entries, each once.
  ByteWriter names;
  std::map<std::u16string, uint32_t> nameOffsets;
  auto field = [&](const ResId &id) -> uint32_t {
    if (!id.isString) return id.ordinal;
    auto [it, added] = nameOffsets.emplace(id.name, static_cast<uint32_t>(entriesEnd + names.size()));
    if (added) names.Text(id.name);
    return winplat::kResourceNameIsString | it->second;
  };
  std::vector<winplat::ResourceTableEntry> entries;
  for (const Resource &r : resources) entries.push_back({field(r.type), field(r.name), r.language, 0, 0});

  size_t offset = entriesEnd + names.size();
  offset = (offset + 7) & ~size_t{7};
  for (size_t i = 0; i < resources.size(); ++i) {
    entries[i].dataOffset = static_cast<uint32_t>(offset);
    entries[i].dataSize = static_cast<uint32_t>(resources[i].data.size());
    offset = (offset + resources[i].data.size() + 7) & ~size_t{7};
  }
  if (offset > 0x7FFFFFFF) throw CompileError("the resources of this module exceed 2 GB");

  ByteWriter w;
  w.Bytes(std::string(winplat::kResourceTableMagic, sizeof winplat::kResourceTableMagic));
  w.U32(static_cast<uint32_t>(offset));
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const auto &e : entries) {
    w.U32(e.type);
    w.U32(e.name);
    w.U32(e.language);
    w.U32(e.dataOffset);
    w.U32(e.dataSize);
  }
  w.Bytes(names.bytes());
  for (const Resource &r : resources) {
    w.Align(8);
    w.Bytes(r.data);
  }
  w.Align(8);
  return std::move(w.bytes());
}

std::string TableSource(const std::vector<uint8_t> &table, const std::string &scriptName) {
  std::string out = "// Resource table compiled by winrc from " + scriptName + ". Generated; do not edit.\n";
  out += "extern \"C\" __attribute__((visibility(\"default\"), used, section(\"";
  out += winplat::kResourceTableSection;
  out += "\"), aligned(16))) const unsigned char ";
  out += winplat::kResourceTableSymbol;
  out += "[" + std::to_string(table.size() + 1) + "] =\n";
  // Octal escapes always take three digits, so a following digit never joins them; '?' is
  // escaped so no trigraph can form.
  for (size_t i = 0; i < table.size(); i += 32) {
    out += "    \"";
    for (size_t j = i; j < table.size() && j < i + 32; ++j) {
      unsigned char c = table[j];
      if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"' && c != '?') {
        out += static_cast<char>(c);
      } else {
        char esc[5];
        std::snprintf(esc, sizeof esc, "\\%03o", c);
        out += esc;
      }
    }
    out += "\"\n";
  }
  if (table.empty()) out += "    \"\"\n";
  out += "    ;\n";
  return out;
}

std::string DependencyFile(const std::string &target, const std::vector<std::string> &dependencies) {
  auto escape = [](const std::string &path) {
    std::string s;
    for (char c : path) {
      if (c == ' ' || c == '#' || c == '\\') s += '\\';
      if (c == '$') s += '$';
      s += c;
    }
    return s;
  };
  std::string out = escape(target) + ":";
  for (const std::string &d : dependencies) out += " \\\n  " + escape(d);
  return out + "\n";
}

}  // namespace winrc
