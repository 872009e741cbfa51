// Resource identifiers: normalisation and directory order.
#include "resource.h"

#include "winplat/text.h"

namespace winrc {

ResId ResId::Name(std::u16string s) {
  for (char16_t &c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return ResId{true, 0, std::move(s)};
}

bool ResId::operator<(const ResId &o) const {
  if (isString != o.isString) return isString;
  return isString ? name < o.name : ordinal < o.ordinal;
}

std::string ResId::Describe() const { return isString ? "\"" + winplat::ToUtf8(name) + "\"" : std::to_string(ordinal); }

}  // namespace winrc
