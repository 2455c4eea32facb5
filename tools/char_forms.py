"""The form that the word-aware converter gives each GB2312 character by itself, from the
published data that tools/gen_tables.py loads (OpenCC's dictionaries, Unihan, the code
pages): shared by tools/gen_phrases.py and tools/gen_context.py."""

import gen_tables as gt


def traditional_forms(ch, data):
    """The traditional (Taiwan) forms of a character, best first: OpenCC's traditional forms
    in its order, each preceded by its Taiwan variant (TWVariants); then the character's own
    Taiwan variant where OpenCC lists none of its own (泄 to 洩, 污 to 汙), then the character
    itself; then Unihan's traditional variants. The first is its form in Unicode."""
    forms = []
    for form in data.traditional.get(ch, []):
        forms += data.taiwan.get(form, []) + [form]
    return forms + data.taiwan.get(ch, []) + [ch] + data.variants.get(('kTraditionalVariant', ch), [])


def simplified_forms(ch, data):
    """The simplified forms of a traditional character, best first: OpenCC's (TSCharacters),
    then those of its mainland forms where it is a Taiwan variant (TWVariantsRev: 裡 as 裏,
    then 里) and those forms themselves, then the character itself; then Unihan's simplified
    variants. The first is its form in Unicode."""
    forms = list(data.simplified.get(ch, []))
    for mainland in data.taiwan_back.get(ch, []):
        forms += data.simplified.get(mainland, []) + [mainland]
    return forms + [ch] + data.variants.get(('kSimplifiedVariant', ch), [])


def hanzi_candidates(ch, data):
    """The Big5 pairs a GB2312 hanzi may take, in Taiwan's standard, best first: those of
    its traditional_forms, only pairs of Big5 proper, outside its extension area."""
    candidates = []
    for form in traditional_forms(ch, data):
        target = data.big5_cell.get(form)
        if target is not None and not gt.is_big5_ext(target) and target not in candidates:
            candidates.append(target)
    return candidates


def symbol_form(cell, ch, data, table_value):
    """The Big5 pair of a GB2312 symbol: the same character where Big5 has it (the
    ideographic space, the ellipsis, full-width forms, Greek), else the tables' pair."""
    target = data.big5_cell.get(ch)
    return target if target is not None else table_value
