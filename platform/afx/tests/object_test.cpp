// Run-time classes (IsKindOf, dynamic creation, lookup by name) and the collections.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "afxwin.h"
#include "winplat/text.h"

namespace {

class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
 public:
  static int s_made;
  CCircle() { ++s_made; }
};
int CCircle::s_made = 0;
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CThrowing : public CObject {
  DECLARE_DYNCREATE(CThrowing)
 public:
  CThrowing() { AfxThrowMemoryException(); }
};
IMPLEMENT_DYNCREATE(CThrowing, CObject)

TEST(RuntimeClassTest, KnowsItsBasesAndCreatesObjects) {
  CCircle::s_made = 0;
  CObject *made = RUNTIME_CLASS(CCircle)->CreateObject();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(1, CCircle::s_made);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_EQ(RUNTIME_CLASS(CCircle), made->GetRuntimeClass());
  EXPECT_STREQ("CCircle", made->GetRuntimeClass()->m_lpszClassName);
  EXPECT_EQ(static_cast<int>(sizeof(CCircle)), made->GetRuntimeClass()->m_nObjectSize);
  EXPECT_EQ(made, DYNAMIC_DOWNCAST(CShape, made));
  EXPECT_EQ(nullptr, DYNAMIC_DOWNCAST(CDialog, made));
  delete made;

  // Not creatable, and a constructor that throws: no object.
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->CreateObject());
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CThrowing)->CreateObject());

  EXPECT_EQ(RUNTIME_CLASS(CCircle), CRuntimeClass::FromName("CCircle"));
  EXPECT_EQ(RUNTIME_CLASS(CCircle), CRuntimeClass::FromName(_T("CCircle")));
  EXPECT_EQ(nullptr, CRuntimeClass::FromName("CSquare"));
  CObject *byName = CRuntimeClass::CreateObject(_T("CCircle"));
  ASSERT_NE(nullptr, byName);
  EXPECT_TRUE(byName->IsKindOf(RUNTIME_CLASS(CCircle)));
  delete byName;
  EXPECT_TRUE(RUNTIME_CLASS(CDialog)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(RUNTIME_CLASS(CDialog)));
}

TEST(RuntimeClassTest, TryCatchDeletesTheCaughtException) {
  bool caught = false;
  TRY {
    AfxThrowInvalidArgException();
  }
  CATCH(CInvalidArgException, e) {
    caught = true;
    TCHAR text[64];
    EXPECT_TRUE(e->GetErrorMessage(text, _countof(text)));
  }
  END_CATCH
  EXPECT_TRUE(caught);
}

struct CHandler {
  int id;
};

TEST(CollectionTest, MapLooksUpReplacesAndWalks) {
  CMap<WORD, WORD, CHandler *, CHandler *> map(10);
  CHandler a{1}, b{2}, c{3};
  map.SetAt(0x0001, &a);
  map.SetAt(0x0101, &b);
  map.SetAt(0x0001, &c);  // replaces
  EXPECT_EQ(2, map.GetCount());
  CHandler *found = nullptr;
  ASSERT_TRUE(map.Lookup(0x0001, found));
  EXPECT_EQ(&c, found);
  EXPECT_FALSE(map.Lookup(0x0002, found));
  map[0x0002] = &a;
  std::map<WORD, int> walked;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    WORD key;
    CHandler *value;
    map.GetNextAssoc(pos, key, value);
    walked[key] = value->id;
  }
  EXPECT_EQ((std::map<WORD, int>{{1, 3}, {2, 1}, {0x101, 2}}), walked);
  EXPECT_TRUE(map.RemoveKey(0x0101));
  EXPECT_FALSE(map.RemoveKey(0x0101));
  EXPECT_EQ(2, map.GetCount());
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(nullptr, map.GetStartPosition());

  CMapStringToPtr names;
  names.SetAt(_T("2 x 3"), &a);
  void *p = nullptr;
  EXPECT_TRUE(names.Lookup(_T("2 x 3"), p));
  EXPECT_EQ(&a, p);
  EXPECT_FALSE(names.Lookup(_T("2 x 4"), p));
}

TEST(CollectionTest, ArraysGrowAndRefuseBadIndexes) {
  CStringArray names;
  EXPECT_EQ(0, names.Add(_T("a")));
  EXPECT_EQ(1, names.Add(CString(_T("b"))));
  names.InsertAt(1, _T("x"), 2);
  names.SetAtGrow(5, _T("f"));
  ASSERT_EQ(6, names.GetSize());
  EXPECT_EQ("axxb", winplat::ToUtf8(names[0] + names[1] + names[2] + names[3]));
  EXPECT_TRUE(names[4].IsEmpty());
  names.RemoveAt(1, 2);
  EXPECT_EQ(4, names.GetCount());
  EXPECT_EQ(3, names.GetUpperBound());
  bool thrown = false;
  try {
    names.GetAt(4);
  } catch (CInvalidArgException *e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);

  CList<int, int> list;
  list.AddTail(2);
  list.AddHead(1);
  POSITION three = list.AddTail(3);
  list.InsertBefore(three, 25);
  std::string order;
  for (POSITION pos = list.GetHeadPosition(); pos;) order += std::to_string(list.GetNext(pos)) + ",";
  EXPECT_EQ("1,2,25,3,", order);
  EXPECT_EQ(three, list.Find(3));
  EXPECT_EQ(nullptr, list.Find(7));
  list.RemoveAt(list.Find(25));
  EXPECT_EQ(3, list.RemoveTail());
  EXPECT_EQ(1, list.RemoveHead());
  EXPECT_EQ(1, list.GetCount());
}

}  // namespace
