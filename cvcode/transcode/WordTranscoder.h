// s2t and t2s by words, with the choices of the word-aware converter: each run of hanzi
// is written as the pairs by which the word data knows its characters (GB2312 for s2t,
// Big5 for t2s; Placeholder() for an ideograph that it does not have), one run a line, and
// the word-aware converter of that code set writes its forms; each hanzi then takes the
// character of the pair chosen for it (its own form where that is blank or the hanzi is
// not the word data's), and everything between the runs goes through CharacterSteps. A run
// is cut after kPhraseMaxRun hanzi, as the word-aware converter cuts it. From UTF-8, a hanzi
// of three bytes is written by one lookup: the FastEntry of the chosen pair
// (ChosenFormsOf), or of its own form (FastFormsOf). One transcoder a thread: it keeps its
// own converter and working buffers, which grow with the piece.
#pragma once

#include "CharacterTranscoder.h"
#include "FastForms.h"
#include "PhraseConverter.h"

#include <vector>

namespace cvconvert::transcode {

template <TextCode kFrom, TextCode kTo>
class WordTranscoder final : public Transcoder {
public:
    explicit WordTranscoder(Variant variant)
        : variant_(variant),
          tables_(TablesOf(variant)),
          steps_{tables_, EncodersOf(), FastFormsOf<kFrom, kTo>(variant)},
          chosenForms_(kFrom == TextCode::Utf8 ? ChosenFormsOf<kTo>(variant) : nullptr),
          words_(MakePhraseConverter(variant == Variant::S2T ? cvscan::Direction::GBtoBIG5
                                                             : cvscan::Direction::BIG5toGB)),
          placeholderChosen_(ChosenForPlaceholder(*words_, tables_.Placeholder())) {}

    Done Convert(const char* in, std::size_t n, bool final, char* out, Findings* findings) override {
        const auto* s = reinterpret_cast<const std::uint8_t*>(in);
        const std::size_t stop = FindRuns(s, n, final);
        if (pairCount_ != 0)
            words_->Convert(reinterpret_cast<char*>(pairs_.data()), pairCount_, true, nullptr);
        auto* o = reinterpret_cast<std::uint8_t*>(out);
        std::size_t pos = 0;
        std::uint64_t fastCount = 0;
        for (const Run& run : runs_) {
            CopyBetween(s, pos, run.begin, n, final, o, findings);
            const std::uint8_t* chosen = pairs_.data() + run.pairs;
            for (pos = run.begin; pos < run.end; chosen += 2) {
                const auto pair = static_cast<std::uint16_t>(chosen[0] << 8 | chosen[1]);
                std::uint32_t cp = 0;
                std::size_t length = 3;
                // Every unit of a run is a hanzi: of three bytes or four in UTF-8.
                if (kFrom != TextCode::Utf8 || s[pos] >= 0xF0) {
                    const Unit unit = UnitAt<kFrom>(s, pos, n, final);
                    cp = unit.cp;
                    length = unit.length;
                } else {
                    // The chosen pair's form, but where it is blank or stands for the
                    // placeholder (a hanzi of no pair of the word data): then cp's own.
                    FastEntry e;
                    if (pair == 0x2020 || pair == placeholderChosen_) {
                        ThreeByteFormAt(s, pos, cp);
                        e = pair == 0x2020 || tables_.KeyOf(cp) == tables_.Placeholder()
                                ? steps_.fast[cp]
                                : chosenForms_[PairIndex(chosen[0], chosen[1])];
                    } else {
                        const std::size_t i = PairIndex(chosen[0], chosen[1]);
                        e = i < kPairCells ? chosenForms_[i] : 0;
                    }
                    if (e != 0) {
                        o = PutFast<kTo>(e, o);
                        pos += 3;
                        ++fastCount;
                        continue;
                    }
                    ThreeByteFormAt(s, pos, cp);
                }
                o = steps_.PutChar(s, pos, length, cp, tables_.ChosenForm(cp, pair), o, findings);
                pos += length;
            }
        }
        if (findings != nullptr) findings->AddConverted(fastCount);
        CopyBetween(s, pos, stop, n, final, o, findings);
        return {stop, static_cast<std::size_t>(o - reinterpret_cast<std::uint8_t*>(out))};
    }

    std::size_t OutputBound(std::size_t n) const override { return OutputBoundOf(kFrom, kTo, n); }
    // A run kept back is shorter than kPhraseMaxRun hanzi, with the start of a unit after it.
    std::size_t MaxCarry() const override {
        return kFrom == TextCode::Utf8 ? 4 * (kPhraseMaxRun - 1) + 3 : 2 * (kPhraseMaxRun - 1) + 1;
    }
    bool CutsAfter(std::uint8_t b) const override { return CutsAfterIn(kFrom, b); }
    std::unique_ptr<Transcoder> Clone() const override { return std::make_unique<WordTranscoder>(variant_); }

private:
    // The pair that the word converter writes for the placeholder, which is the same
    // wherever it stands: no word holds it.
    static std::uint16_t ChosenForPlaceholder(Converter& words, std::uint16_t placeholder) {
        char pair[2] = {static_cast<char>(placeholder >> 8), static_cast<char>(placeholder)};
        words.Convert(pair, 2, true, nullptr);
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(pair[0]) << 8 |
                                          static_cast<std::uint8_t>(pair[1]));
    }

    // A run of hanzi: its input bytes, and where its pairs begin in pairs_.
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::size_t pairs;
    };

    // Finds the runs of hanzi of in[0..n) into runs_, with their pairs and a line break
    // after each in pairs_, and returns how far the piece is done: all of it when final;
    // else up to a unit whose end is in the next piece, or to the start of a run that may
    // go on there.
    std::size_t FindRuns(const std::uint8_t* s, std::size_t n, bool final) {
        runs_.clear();
        // At most a pair for each two bytes of hanzi and a line break after each run.
        if (pairs_.size() < n + 2) pairs_.resize(n + 2);
        std::uint8_t* const first = pairs_.data();
        std::uint8_t* p = first;
        bool open = false;
        std::size_t length = 0;  // of the open run, in hanzi
        std::size_t pos = 0;
        const auto close = [&](std::size_t at) {
            runs_.back().end = at;
            *p++ = '\n';
            open = false;
        };
        // The hanzi at `at`, of `bytes` bytes, whose pair is `key`: in the open run, or a new one.
        const auto append = [&](std::size_t at, std::size_t bytes, std::uint16_t key) {
            if (!open) {
                runs_.push_back({at, at, static_cast<std::size_t>(p - first)});
                open = true;
                length = 0;
            }
            p[0] = static_cast<std::uint8_t>(key >> 8);
            p[1] = static_cast<std::uint8_t>(key);
            p += 2;
            if (++length == kPhraseMaxRun) close(at + bytes);
        };
        while (pos < n) {
#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
            if constexpr (kFrom == TextCode::Utf8) {
                // Blocks of ASCII and characters of three bytes: each hanzi by its lead byte;
                // one that does not follow the last hanzi of the open run begins another.
                std::size_t runEnd = pos;
                Utf8Block block;
                for (; pos + 36 <= n && ReadUtf8Block(s + pos, block); pos += block.length) {
                    for (std::uint64_t m = block.leads; m != 0; m &= m - 1) {
                        const std::size_t at = pos + static_cast<unsigned>(std::countr_zero(m));
                        std::uint32_t w;
                        std::memcpy(&w, s + at, 4);
                        const std::uint16_t key = tables_.KeyOf(CodePointOf3(w));
                        if (open && (key == 0 || at != runEnd)) close(runEnd);
                        if (key == 0) continue;
                        append(at, 3, key);
                        runEnd = at + 3;
                    }
                }
                if (open && runEnd != pos) close(runEnd);
                if (pos >= n) break;
            }
#endif
            if (s[pos] < 0x80) {
                if (open) close(pos);
                pos = cvscan::detail::SkipSingleBytes(s, pos, n);
                continue;
            }
            Unit unit;
            std::uint32_t cp = 0;
            if (kFrom == TextCode::Utf8 && pos + 3 <= n && ThreeByteFormAt(s, pos, cp)) {
                // An overlong form or a surrogate is no hanzi: key 0, as UnitAt's invalid unit.
                unit = {UnitKind::Char, 3, cp};
            } else {
                unit = UnitAt<kFrom>(s, pos, n, final);
                if (unit.kind == UnitKind::More) break;
            }
            const std::uint16_t key = unit.kind == UnitKind::Char ? tables_.KeyOf(unit.cp) : 0;
            if (key == 0) {
                if (open) close(pos);
            } else {
                append(pos, unit.length, key);
            }
            pos += unit.length;
        }
        if (open) {
            if (final) {
                close(pos);
            } else {
                pos = runs_.back().begin;
                p = first + runs_.back().pairs;
                runs_.pop_back();
            }
        }
        pairCount_ = static_cast<std::size_t>(p - first);
        return pos;
    }

    // What lies between runs, in[pos..end): copied as it is from UTF-8 to UTF-8 when nothing
    // is counted (sixteen bytes at a time where sixteen more follow in the input: the output
    // keeps OutputBound's ratio to it, so the stores stay in the buffer), else by
    // CharacterSteps.
    void CopyBetween(const std::uint8_t* s, std::size_t pos, std::size_t end, std::size_t n, bool final,
                     std::uint8_t*& out, Findings* findings) const {
        if (kFrom == TextCode::Utf8 && kTo == TextCode::Utf8 && findings == nullptr) {
            if (end + 16 <= n) {
                for (std::size_t i = 0; i < end - pos; i += 16) std::memcpy(out + i, s + pos + i, 16);
            } else {
                std::memcpy(out, s + pos, end - pos);
            }
            out += end - pos;
        } else {
            steps_.Convert(s, pos, end, n, final, out, findings);
        }
    }

    Variant variant_;
    const VariantTables& tables_;
    CharacterSteps<kFrom, kTo> steps_;
    const FastEntry* chosenForms_;  // from UTF-8 only
    std::unique_ptr<Converter> words_;
    std::uint16_t placeholderChosen_;
    std::vector<Run> runs_;
    std::vector<std::uint8_t> pairs_;  // the first pairCount_ bytes: the runs of the piece
    std::size_t pairCount_ = 0;
};

}  // namespace cvconvert::transcode
