// STRINGTABLE statements: strings grouped into blocks of 16 per language.
#include "parser.h"

namespace winrc {

void Parser::StringTable() {
  SkipMemoryFlags();
  uint16_t language = language_;
  while (CommonOptionalStatement(&language)) {
  }
  ExpectBegin("after STRINGTABLE");
  while (!AcceptEnd()) {
    SourceLocation where = Peek()->where;
    uint16_t id = Word("string id");
    AcceptPunct(",");
    std::u16string text = StringValue("after the string id");
    if (text.size() > 0xFFFF) FailAt(where, "string " + std::to_string(id) + " is longer than 65535 characters");
    StringBlock &block = stringBlocks_[{language, static_cast<uint16_t>((id >> 4) + 1)}];
    auto &slot = block.strings[id & 15];
    if (slot) FailAt(where, "string id " + std::to_string(id) + " is already defined at " + block.where[id & 15].ToString());
    slot = std::move(text);
    block.where[id & 15] = where;
  }
}

// Each block is a resource of type RT_STRING named (id / 16) + 1: 16 strings, each a WORD
// length followed by that many UTF-16 units (no terminator); missing strings have length 0.
void Parser::EmitStringTables() {
  for (auto &[key, block] : stringBlocks_) {
    ByteWriter w;
    SourceLocation where;
    for (size_t i = 0; i < 16; ++i) {
      const std::u16string empty;
      const std::u16string &s = block.strings[i] ? *block.strings[i] : empty;
      if (block.strings[i] && !where.file) where = block.where[i];
      w.U16(static_cast<uint32_t>(s.size()));
      w.Text(s, false);
    }
    AddResource(ResId::Ordinal(kRtString), ResId::Ordinal(key.second), key.first, std::move(w.bytes()), where);
  }
}

}  // namespace winrc
