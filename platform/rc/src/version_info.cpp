// VERSIONINFO statements: VS_VERSIONINFO with its VS_FIXEDFILEINFO and the BLOCK/VALUE tree.
#include "parser.h"

namespace winrc {
namespace {

// Starts a node (wLength patched by EndNode): wLength, wValueLength, wType, key, padding.
size_t BeginNode(ByteWriter &w, const std::u16string &key, uint32_t valueLength, uint32_t type) {
  w.Align(4);
  size_t start = w.size();
  w.U16(0);
  w.U16(valueLength);
  w.U16(type);
  w.Text(key);
  w.Align(4);
  return start;
}

// wLength covers the node and its children but not the padding after it.
bool EndNode(ByteWriter &w, size_t start) {
  size_t length = w.size() - start;
  if (length > 0xFFFF) return false;
  w.SetU16(start, static_cast<uint32_t>(length));
  return true;
}

}  // namespace

void Parser::VersionInfo(const ResId &name, const SourceLocation &where) {
  SkipMemoryFlags();
  uint16_t language = language_;
  uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
  enum { FileMS = 2, FileLS, ProductMS, ProductLS, FlagsMask, Flags_, Os, Type, Subtype };
  while (!AtBegin()) {
    if (AtEnd()) Fail("expected BEGIN for the version blocks");
    if (CommonOptionalStatement(&language)) continue;
    bool file = PeekKeyword("FILEVERSION");
    if (file || PeekKeyword("PRODUCTVERSION")) {
      ++pos_;
      uint16_t parts[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        parts[i] = static_cast<uint16_t>(Expr().value);
        if (!AcceptPunct(",")) break;
      }
      fixed[file ? FileMS : ProductMS] = static_cast<uint32_t>(parts[0]) << 16 | parts[1];
      fixed[file ? FileLS : ProductLS] = static_cast<uint32_t>(parts[2]) << 16 | parts[3];
      continue;
    }
    static const struct {
      const char *keyword;
      int field;
    } simple[] = {{"FILEFLAGSMASK", FlagsMask}, {"FILEFLAGS", Flags_}, {"FILEOS", Os}, {"FILETYPE", Type},
                  {"FILESUBTYPE", Subtype}};
    bool matched = false;
    for (const auto &s : simple)
      if (!matched && AcceptKeyword(s.keyword)) {
        fixed[s.field] = Expr().value;
        matched = true;
      }
    if (!matched) Fail("unexpected '" + Peek()->text + "' in VERSIONINFO; expected a fixed-info statement or BEGIN");
  }
  ++pos_;  // BEGIN

  ByteWriter w;
  size_t root = BeginNode(w, u"VS_VERSION_INFO", sizeof fixed, 0);
  for (uint32_t v : fixed) w.U32(v);
  VersionChildren(w);
  if (!EndNode(w, root)) FailAt(where, "version information is larger than 65535 bytes");
  AddResource(ResId::Ordinal(kRtVersion), name, language, std::move(w.bytes()), where);
}

// BLOCK "key" BEGIN ... END and VALUE "key", values... until END. Text values are
// NUL-terminated UTF-16 (wValueLength counts characters); numbers are WORDs, or DWORDs with L.
void Parser::VersionChildren(ByteWriter &w) {
  while (!AcceptEnd()) {
    SourceLocation where = Peek()->where;
    if (AcceptKeyword("BLOCK")) {
      std::u16string key = StringValue("as the block name");
      ExpectBegin("after the block name");
      if (++nesting_ > kMaxNesting) FailAt(where, "version blocks nested too deeply");
      size_t start = BeginNode(w, key, 0, 1);
      VersionChildren(w);
      --nesting_;
      if (!EndNode(w, start)) FailAt(where, "version block larger than 65535 bytes");
    } else if (AcceptKeyword("VALUE")) {
      std::u16string key = StringValue("as the value name");
      std::u16string text;
      ByteWriter binary;
      bool isText = false, isBinary = false;
      while (AcceptPunct(",")) {
        if (PeekString()) {
          text += StringValue("");
          isText = true;
        } else {
          Number n = Expr();
          if (n.isLong)
            binary.U32(n.value);
          else
            binary.U16(n.value);
          isBinary = true;
        }
      }
      if (isText && isBinary) FailAt(where, "a VALUE holds either strings or numbers, not both");
      size_t start;
      if (isText) {
        start = BeginNode(w, key, static_cast<uint32_t>(text.size() + 1), 1);
        w.Text(text);
      } else {
        start = BeginNode(w, key, static_cast<uint32_t>(binary.size()), 0);
        w.Bytes(binary.bytes());
      }
      if (!EndNode(w, start)) FailAt(where, "version value larger than 65535 bytes");
    } else {
      Fail("expected BLOCK, VALUE or END in VERSIONINFO, found '" + Peek()->text + "'");
    }
  }
}

}  // namespace winrc
