#!/bin/sh
# Checks that the shared library exports its marked interface and hides internal code.
lib="$1"
syms=$(nm -D --defined-only -C "$lib") || exit 1
fail=0
for want in 'SetTraceSink' 'CImage::ImportFile' 'CString::Format' 'mainContours' 'CContours::ReInitializMem'; do
    echo "$syms" | grep -q "$want" || { echo "missing export: $want"; fail=1; }
done
# The mark-to-letter passes, among them the operator card's and one of the two that do nothing.
for want in 'fnQuindle_AddFranceTags_2_Results' 'fnQuindle_AddT_Mobile_Tags_2_Results' 'fnQuindle_AddCzechTags_2_Results' \
            'fnQuindle_AddFld_Diacritics'; do
    echo "$syms" | grep -q "$want" || { echo "missing export: $want"; fail=1; }
done
# The Turkish status-field and Thai fixers, and the Thai shape-test class with its copy operations.
for want in 'fnQuindle_FixTurkey_MeritalStatus' 'fnQuindle_FixTurkey_SexStatus' 'fnQuindle_FixThailand_Results' \
            'CThaiFunctions::CThaiFunctions(CThaiFunctions const&)' 'CThaiFunctions::operator='; do
    echo "$syms" | grep -qF "$want" || { echo "missing export: $want"; fail=1; }
done
# The Czech, Slovak and Slovenian field fixers and the exported ring test.
for want in 'fnQuindle_FixCzech_Results1' 'fnQuindle_FixSlovakia_Results' 'fnQuindle_FixSlovenia_Results' 'bCheck0_Is_O'; do
    echo "$syms" | grep -q "$want" || { echo "missing export: $want"; fail=1; }
done
# The Dutch, Nordic, Spanish and Polish letter fixers.
for want in 'fnQuindle_FixHolland_OcrResults' 'fnQuindle_FixNorway_Results' 'fnQuindle_FixIsland_OcrResults' \
            'fnQuindle_FixSpain_OcrResults' 'fnQuindle_FixPoland_OcrResults'; do
    echo "$syms" | grep -q "$want" || { echo "missing export: $want"; fail=1; }
done
# The linked-field hand-back.
for want in 'fnQuindle_FixLinkedFields' 'fnQuindle_ClearLinkedFields' 'fnQuindle_Fix_Linked_Field'; do
    echo "$syms" | grep -q "$want" || { echo "missing export: $want"; fail=1; }
done
# The vehicle-document glyph cutting, beside the table functions it fills.
for want in 'fnQuindle_ExtractGliphs4DVLACards' 'fnQuindle_Add_DVLA_AOI'; do
    echo "$syms" | grep -q "$want" || { echo "missing export: $want"; fail=1; }
done
# Internal helpers of the platform layer live in namespace quindle::detail and must stay hidden.
if echo "$syms" | grep -q 'quindle::detail'; then
    echo "internal symbols exported:"; echo "$syms" | grep 'quindle::detail' | head; fail=1
fi
[ $fail -eq 0 ] && echo "exports ok"
exit $fail
