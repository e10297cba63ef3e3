// The template tree editor: new lists, deep copies, inserting, duplicating, deleting and moving states and
// templates, and the normalisation of field rectangles.
#include "QuindleTemplates.h"

#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace template_fixtures;

TEST(CTemplateMemTest, CreateStateListGivesOneNewStateWithOneNewTemplate) {
    CTemplateMem mem;
    OwnedList list(mem.CreateStateList(), 1);
    const STATES_LIST_ITEM& s = list[0];
    EXPECT_EQ(str(s.Name), L"New State");
    EXPECT_EQ(s.Param1, 0);
    EXPECT_EQ(s.Param2, 0);
    EXPECT_EQ(s.Flags, 0);
    ASSERT_EQ(s.nTemplates, 1);
    const STATE_INFO& t = s.Templates[0];
    EXPECT_EQ(str(t.Name), L"New Template");
    EXPECT_EQ(str(t.String2), L"");
    EXPECT_EQ(str(t.String3), L"");
    EXPECT_EQ(t.nFields, 0);
    EXPECT_EQ(t.nSdkFields, 0);
    EXPECT_EQ(t.RefWidth, 1009);
    EXPECT_EQ(t.RefHeight, 634);
    EXPECT_EQ(t.Flags, 0u);
}

TEST(CTemplateMemTest, CopiesAreDeep) {
    CTemplateMem mem;
    OwnedList src(makeList(2, 2), 2);
    OwnedList copy;
    mem.CopyStateList(copy.out(), src.get(), 2);
    copy.count() = 2;
    expectSameTrees(src.get(), copy.get(), 2);
    // No buffer is shared: changing the copy leaves the source as it was.
    EXPECT_NE(copy[0].Name, src[0].Name);
    EXPECT_NE(copy[1].Templates, src[1].Templates);
    EXPECT_NE(copy[1].Templates[1].Fields[0].Name, src[1].Templates[1].Fields[0].Name);
    setText(copy[1].Templates[1].Fields[0].Name, L"Changed");
    EXPECT_EQ(str(src[1].Templates[1].Fields[0].Name), L"Name");
}

TEST(CTemplateMemTest, CopyTextKeeps249CharactersAndTheTerminator) {
    CTemplateMem mem;
    struct Case {
        const char* name;
        size_t sourceLength;
        size_t kept;
    } cases[] = {
        {"short", 10, 10},
        {"249 fits exactly", 249, 249},
        {"250 loses the last", 250, 249},
        {"far longer", 600, 249},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring src(c.sourceLength, L'x');
        WCHAR buffer[kTemplateStringChars + 1];
        std::wmemset(buffer, L'#', kTemplateStringChars + 1);
        mem.CopyText(buffer, src.c_str(), kTemplateStringChars);
        EXPECT_EQ(std::wstring(buffer).size(), c.kept);
        EXPECT_EQ(buffer[kTemplateStringChars - 1], L'\0');
        EXPECT_EQ(buffer[kTemplateStringChars], L'#'); // nothing written past the buffer
    }
    WCHAR buffer[4] = {L'a', L'b', L'c', L'd'};
    mem.CopyText(buffer, nullptr, 4);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST(CTemplateMemTest, TemplateEditsKeepTheOrderOfTheOthers) {
    CTemplateMem mem;
    OwnedList list(makeList(1, 3), 1);
    STATES_LIST_ITEM& s = list[0];
    auto names = [&] {
        std::wstring all;
        for (int t = 0; t < s.nTemplates; ++t)
            all += str(s.Templates[t].Name) + L" ";
        return all;
    };

    STATE_INFO* added = mem.InsertTemplate(&s);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, &s.Templates[3]);
    EXPECT_EQ(names(), L"T0 T1 T2 New Template ");

    STATE_INFO* copy = mem.DuplicateTemplate(&s, &s.Templates[1]);
    ASSERT_EQ(copy, &s.Templates[4]);
    EXPECT_EQ(names(), L"T0 T1 T2 New Template T1 ");
    EXPECT_EQ(copy->nFields, 2);
    EXPECT_NE(copy->Fields[0].Name, s.Templates[1].Fields[0].Name);

    mem.DeleteTemplate(&s, &s.Templates[0]);
    EXPECT_EQ(names(), L"T1 T2 New Template T1 ");

    STATE_INFO* moved = mem.MoveTemplate(&s, &s.Templates[1], 1);
    EXPECT_EQ(moved, &s.Templates[0]);
    EXPECT_EQ(names(), L"T2 T1 New Template T1 ");
    moved = mem.MoveTemplate(&s, &s.Templates[0], 0);
    EXPECT_EQ(moved, &s.Templates[1]);
    EXPECT_EQ(names(), L"T1 T2 New Template T1 ");

    // At the ends nothing moves and the same template comes back.
    EXPECT_EQ(mem.MoveTemplate(&s, &s.Templates[0], 1), &s.Templates[0]);
    EXPECT_EQ(mem.MoveTemplate(&s, &s.Templates[3], 0), &s.Templates[3]);
    EXPECT_EQ(names(), L"T1 T2 New Template T1 ");

    // A template of another state is not one of this state's: nothing changes.
    OwnedList other(makeList(1, 1), 1);
    EXPECT_EQ(mem.DuplicateTemplate(&s, &other[0].Templates[0]), nullptr);
    mem.DeleteTemplate(&s, &other[0].Templates[0]);
    EXPECT_EQ(s.nTemplates, 4);
}

TEST(CTemplateMemTest, DeletingTheOnlyTemplateLeavesAStateWithoutTemplates) {
    CTemplateMem mem;
    OwnedList list(mem.CreateStateList(), 1);
    mem.DeleteTemplate(&list[0], &list[0].Templates[0]);
    EXPECT_EQ(list[0].nTemplates, 0);
    EXPECT_EQ(list[0].Templates, nullptr);
    // A template can be added again afterwards.
    ASSERT_NE(mem.InsertTemplate(&list[0]), nullptr);
    EXPECT_EQ(list[0].nTemplates, 1);
}

TEST(CTemplateMemTest, StateEditsReturnTheNewList) {
    CTemplateMem mem;
    int n = 2;
    STATES_LIST_ITEM* list = makeList(n, 1);
    auto names = [&] {
        std::wstring all;
        for (int s = 0; s < n; ++s)
            all += str(list[s].Name) + L" ";
        return all;
    };

    list = mem.InsertState(list, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(names(), L"S0 S1 New State ");
    const STATES_LIST_ITEM& added = list[2];
    EXPECT_EQ(added.nTemplates, 0);
    EXPECT_EQ(added.Templates, nullptr);
    EXPECT_EQ(added.Param1, 90);
    EXPECT_EQ(added.Param2, 80);
    EXPECT_EQ(added.Flags, 0);
    EXPECT_EQ(added.Param3, 2);
    EXPECT_EQ(added.Param4, 2);

    list = mem.DuplicateState(list, &list[0], n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(names(), L"S0 S1 New State S0 ");
    expectSameTrees(&list[0], &list[3], 1);
    EXPECT_NE(list[3].Templates, list[0].Templates);

    list = mem.DeleteState(list, &list[1], n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(names(), L"S0 New State S0 ");

    int where = -1;
    list = mem.MoveState(list, &list[2], where, n, 1);
    EXPECT_EQ(where, 1);
    EXPECT_EQ(names(), L"S0 S0 New State ");
    // At the ends the state stays and its own place is reported.
    where = -1;
    list = mem.MoveState(list, &list[0], where, n, 1);
    EXPECT_EQ(where, 0);
    where = -1;
    list = mem.MoveState(list, &list[2], where, n, 0);
    EXPECT_EQ(where, 2);
    EXPECT_EQ(names(), L"S0 S0 New State ");

    // Deleting every state leaves no list.
    while (n > 0)
        list = mem.DeleteState(list, &list[0], n);
    EXPECT_EQ(list, nullptr);
    list = mem.InsertState(list, n);
    EXPECT_EQ(n, 1);
    OwnedList owner(list, n);
}

TEST(CTemplateMemTest, NormaliseThenUnnormaliseRestoresTheRectangles) {
    CTemplateMem mem;
    OwnedList list(mem.CreateStateList(), 1);
    STATE_INFO& t = list[0].Templates[0];
    addField(t, L"Name", L"A", 120, 40, 319, 59, 0b011);     // text in planes 0 and 1: 200 x 20
    addField(t, L"Address1", L"A", 100, 70, 149, 79, 0b100); // text in plane 2: 50 x 10
    addField(t, L"Picture", L"", 30, 10, 89, 99, 0b111, 1);  // role 1 (must stay empty): no plane area
    addField(t, L"Sex", L"MF", 10, 5, 19, 14, 0b001, 6);     // role 6 counts for no area either
    const FIELD_INFO before[4] = {t.Fields[0], t.Fields[1], t.Fields[2], t.Fields[3]};

    mem.NormalizeFields(&t);
    EXPECT_EQ(t.FieldBox.left, 10);
    EXPECT_EQ(t.FieldBox.top, 5);
    EXPECT_EQ(t.FieldBox.right, 319);
    EXPECT_EQ(t.FieldBox.bottom, 99);
    EXPECT_EQ(t.PlaneArea[0], 4000u);
    EXPECT_EQ(t.PlaneArea[1], 4000u);
    EXPECT_EQ(t.PlaneArea[2], 500u);
    EXPECT_EQ(t.Fields[3].Left, 0);
    EXPECT_EQ(t.Fields[3].Top, 0);
    EXPECT_EQ(t.Fields[0].Left, 110);
    EXPECT_EQ(t.Fields[0].Bottom, 54);

    mem.UnormalizeFields(&t);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.Fields[i].Left, before[i].Left);
        EXPECT_EQ(t.Fields[i].Top, before[i].Top);
        EXPECT_EQ(t.Fields[i].Right, before[i].Right);
        EXPECT_EQ(t.Fields[i].Bottom, before[i].Bottom);
    }
    EXPECT_EQ(t.PlaneArea[0] | t.PlaneArea[1] | t.PlaneArea[2], 0u);
    EXPECT_EQ(t.FieldBox.left | t.FieldBox.top | t.FieldBox.right | t.FieldBox.bottom, 0);
}

TEST(CTemplateMemTest, ATemplateWithoutFieldsGetsTheEmptyBox) {
    CTemplateMem mem;
    OwnedList list(mem.CreateStateList(), 1);
    STATE_INFO& t = list[0].Templates[0];
    t.PlaneArea[1] = 77;
    mem.NormalizeFields(&t);
    EXPECT_EQ(t.FieldBox.left, 10000);
    EXPECT_EQ(t.FieldBox.top, 10000);
    EXPECT_EQ(t.FieldBox.right, 0);
    EXPECT_EQ(t.FieldBox.bottom, 0);
    EXPECT_EQ(t.PlaneArea[1], 0u);
}

TEST(CTemplateMemTest, NullRecordsAndOutOfRangeCountsDoNothing) {
    CTemplateMem mem;
    mem.AllocField(nullptr);
    mem.FreeTemplate(nullptr);
    mem.NormalizeFields(nullptr);
    mem.CopyStateList(nullptr, nullptr, 3);
    EXPECT_EQ(mem.AllocStateList(0), nullptr);
    EXPECT_EQ(mem.InsertTemplate(nullptr), nullptr);
    // A field count above 60 is read as 60: normalising and freeing stay inside the record.
    OwnedList list(mem.CreateStateList(), 1);
    STATE_INFO& t = list[0].Templates[0];
    t.nFields = 300;
    mem.NormalizeFields(&t);
    t.nFields = 0;
    int n = 1;
    int where = 7;
    STATES_LIST_ITEM stranger{};
    EXPECT_EQ(mem.MoveState(list.get(), &stranger, where, n, 1), list.get());
    EXPECT_EQ(where, 7);
}
