// The character that belongs to no word, whose form its neighbours choose (the context
// model), by the classes where the phrase dictionary cannot decide: a noun, verb or
// adjective standing alone, 里 after a noun, a measure word repeated, a character of a
// transliterated name; the phrases that only the phrase dictionary lists; and where the converter looks.
// The sentences are written for these tests, with the form that Taiwan's standard gives.
#include "ContextModel.h"
#include "PhraseConverter.h"
#include "PhraseLookup.h"
#include "CodePageBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::InCodePage;
using testsupport::Utf8Of;

struct Sentence {
    const char* simplified;
    const char* traditional;
};

// Each sentence converted alone; a failure shows what came out, in UTF-8.
void ExpectSentences(const std::vector<Sentence>& sentences) {
    auto converter = cvconvert::MakePhraseConverter();
    for (const Sentence& s : sentences) {
        std::string text = InCodePage("windows-936", s.simplified);
        ASSERT_EQ(converter->Convert(text.data(), text.size(), true, nullptr), text.size());
        EXPECT_EQ(Utf8Of("windows-950", text), s.traditional) << s.simplified;
    }
}

TEST(PhraseContext, ANounVerbOrAdjectiveStandingAloneTakesTheFormOfItsPlace) {
    ExpectSentences({
        {"天气太干了", "天氣太乾了"},
        {"你在干什么", "你在幹什麼"},
        {"我想吃面", "我想吃麵"},
        {"一碗面", "一碗麵"},
        {"请系好鞋带", "請繫好鞋帶"},
        {"他家里很穷", "他家裡很窮"},
        {"在房间里等我", "在房間裡等我"},
        {"绳子松了", "繩子鬆了"},
        {"他长得很丑", "他長得很醜"},
        {"汤太咸了", "湯太鹹了"},
        {"这个人很凶", "這個人很兇"},
        {"我的表停了", "我的錶停了"},
        {"把窗帘卷起来", "把窗簾捲起來"},
        {"他冲上去了", "他衝上去了"},
        {"鞋子很脏", "鞋子很髒"},
        {"你吃了几个", "你吃了幾個"},
        {"一只猫", "一隻貓"},
        {"他们斗了一整天", "他們鬥了一整天"},
        {"钟停了", "鐘停了"},
        {"水开了快去冲茶", "水開了快去沖茶"},
        {"你先借我一点钱", "你先借我一點錢"},
        {"我吃了一碗面就走了", "我吃了一碗麵就走了"},
        {"这碗面很好吃", "這碗麵很好吃"},
        {"晚上吃面", "晚上吃麵"},
        {"他系着围裙", "他繫著圍裙"},
        {"他是系主任", "他是系主任"},
        {"鞋带松了", "鞋帶鬆了"},
        {"头发很干", "頭髮很乾"},
        {"这活儿我不干了", "這活兒我不幹了"},
        {"他们干了一整天", "他們幹了一整天"},
        {"我只有一只手", "我只有一隻手"},
        {"地上有三只鞋", "地上有三隻鞋"},
        {"把头发吹干", "把頭髮吹乾"},
        {"妈妈把鞋带系紧", "媽媽把鞋帶繫緊"},
        {"他总是干坏事", "他總是幹壞事"},
        {"盘子里有一碗面", "盤子裡有一碗麵"},
        {"腰上系着一条绳子", "腰上繫著一條繩子"},
    });
}

// 里 after a noun, a place inside it: 裡.
TEST(PhraseContext, LiAfterANounIsAPlaceInsideIt) {
    ExpectSentences({
        {"他家里很穷", "他家裡很窮"},
        {"在房间里等我", "在房間裡等我"},
        {"文件里的内容", "文件裡的內容"},
        {"软件包里没有脚本", "軟件包裡沒有腳本"},
        {"在目录里找不到", "在目錄裡找不到"},
        {"数据库里的记录", "數據庫裡的記錄"},
        {"他把钥匙放在口袋里", "他把鑰匙放在口袋裡"},
        {"列表里有三项", "列表裡有三項"},
        {"箱子里装满了书", "箱子裡裝滿了書"},
        {"这个函数里有错误", "這個函數裡有錯誤"},
        {"在配置文件里设置", "在配置文件裡設置"},
        {"窗口里显示", "窗口裡顯示"},
        {"缓存里没有", "緩存裡沒有"},
    });
}

// 一X X: the second X stands alone, and takes the form of the first.
TEST(PhraseContext, AMeasureWordRepeatedKeepsItsForm) {
    ExpectSentences({
        {"一只只小鸟", "一隻隻小鳥"}, {"一只只手", "一隻隻手"},         {"一面面旗子", "一面面旗子"},
        {"一面面镜子", "一面面鏡子"}, {"一发发炮弹", "一發發炮彈"},     {"一周周过去了", "一週週過去了"},
        {"一斗斗米", "一斗斗米"},     {"一出出好戏", "一齣齣好戲"},     {"一回回地试", "一回回地試"},
        {"一卷卷书", "一卷卷書"},     {"一只只羊", "一隻隻羊"},         {"一只只蝴蝶", "一隻隻蝴蝶"},
        {"一出出闹剧", "一齣齣鬧劇"}, {"一只只眼睛", "一隻隻眼睛"},     {"一曲曲歌", "一曲曲歌"},
        {"一发发子弹", "一發發子彈"}, {"一只只鸡", "一隻隻雞"},         {"一只只狗", "一隻隻狗"},
        {"一只只鸭子", "一隻隻鴨子"}, {"一周周地过去", "一週週地過去"}, {"一面面红旗", "一面面紅旗"},
        {"一出出戏", "一齣齣戲"},     {"一只只猴子", "一隻隻猴子"},     {"一卷卷胶片", "一卷卷膠片"},
        {"一只只小猫", "一隻隻小貓"}, {"一只只苍蝇", "一隻隻蒼蠅"},     {"一周周的等待", "一週週的等待"},
        {"一只只白鹭", "一隻隻白鷺"}, {"一只只蚂蚁", "一隻隻螞蟻"},
    });
}

TEST(PhraseContext, ACharacterOfATransliteratedNameKeepsItsForm) {
    ExpectSentences({
        {"格拉哥里字母", "格拉哥里字母"},
        {"伊特鲁里亚", "伊特魯里亞"},
        {"斯里兰卡", "斯里蘭卡"},
        {"里斯本", "里斯本"},
        {"克里米亚", "克里米亞"},
        {"托尔斯泰", "托爾斯泰"},
        {"托马斯", "托馬斯"},
        {"马里", "馬里"},
        {"阿里巴巴", "阿里巴巴"},
        {"哈里斯", "哈里斯"},
        {"里约热内卢", "里約熱內盧"},
        {"托斯卡纳", "托斯卡納"},
        {"圣克里斯托弗", "聖克里斯托弗"},
        {"加里宁格勒", "加里寧格勒"},
        {"多里安", "多里安"},
        {"里加", "里加"},
        {"瓜里科", "瓜里科"},
        {"萨里", "薩里"},
        {"亚历山德里亚", "亞歷山德里亞"},
        {"托莱多", "托萊多"},
        {"奥托", "奧托"},
        {"科托努", "科托努"},
        {"范德萨", "范德薩"},
        {"范佩西", "范佩西"},
        {"卡特里娜", "卡特里娜"},
        {"亨德里克斯", "亨德里克斯"},
        {"德里", "德里"},
        {"密苏里", "密蘇里"},
        {"松德里奥", "松德里奧"},
        {"松索纳特", "松索納特"},
        {"蒙得维的亚", "蒙得維的亞"},
        {"蒙托罗", "蒙托羅"},
        {"托克劳群岛", "托克勞群島"},
        {"托木斯克", "托木斯克"},
        {"托巴哥", "托巴哥"},
        {"佩里", "佩里"},
        {"华富里府", "華富里府"},
        {"卡利亚里", "卡利亞里"},
        {"托莱多大学", "托萊多大學"},
        {"马里共和国", "馬里共和國"},
        {"伊朗里亚尔", "伊朗里亞爾"},
        {"安托万", "安托萬"},
        {"里昂", "里昂"},
    });
}

// In a run of characters of transliterations, a character that is a word of its own, or a
// name that the phrase dictionary writes otherwise, takes the form of Taiwan's names.
TEST(PhraseContext, ACharacterInATransliterationTakesItsFormOfNames) {
    ExpectSentences({
        {"格拉哥里", "格拉哥里"},
        {"马托格罗索州", "馬托格羅索州"},
        {"托里诺", "托里諾"},
        {"埃斯托里尔", "埃斯托里爾"},
        {"伊斯特里亚半岛", "伊斯特里亞半島"},
        {"里米尼", "里米尼"},
        {"普里什蒂纳", "普里什蒂納"},
        {"弗雷德里克", "弗雷德里克"},
        {"把书放在房间里", "把書放在房間裡"},
        {"他托朋友买票", "他託朋友買票"},
    });
}

// A phrase that only the phrase dictionary lists wins over the characters it covers; one
// of a rarer sense than the split that Taiwan's text writes does not (对表 in 无法对表的
// 内容); a listed word is not written as the longer phrases of another sense write it.
TEST(PhraseContext, PhrasesOfThePhraseDictionaryWinWhereTheyApply) {
    ExpectSentences({
        {"回卷保护", "回捲保護"},
        {"明显是回卷了", "明顯是回捲了"},
        {"卷动窗口", "捲動窗口"},
        {"借由这个方法", "藉由這個方法"},
        {"无法对表的内容排序", "無法對表的內容排序"},
        {"在三天后过期", "在三天後過期"},
        {"面向对象", "面向對象"},
        {"面向对象的程序设计", "面向對象的程序設計"},
    });
}

// The converter looks at the model only where a pair of the run has the phrase flag or a
// character may choose at an edge: every neighbour that leans to another form is such a
// pair (or edge), and neighbours that are not choose nothing, alone or two together.
TEST(PhraseContext, TheModelChoosesOnlyWhereAPairOrAnEdgeLetsIt) {
    using contextdata::Neighbour;
    struct Held {
        bool right;
        Neighbour neighbour;
        std::uint32_t weights;
    };
    std::vector<std::vector<Held>> held(contextdata::kCandidateCount + 1);
    for (std::uint32_t at = 0; at < (1u << contextdata::kNeighbourBits); ++at) {
        const std::uint64_t slot = contextdata::kNeighbours[at];
        const auto key = static_cast<std::uint32_t>(slot);
        if (key == 0) continue;
        held[key >> 15].push_back({((key >> 13) & 1) != 0,
                                   {key & 0x1FFF, ((key >> 14) & 1) != 0},
                                   static_cast<std::uint32_t>(slot >> 32)});
    }
    std::vector<std::uint32_t> charOf(contextdata::kCandidateCount + 1);
    for (std::uint32_t c = 0; c < phrasedata::kCharCount; ++c)
        charOf[contextdata::ModelOf(contextdata::kCharModel[c])] = c;
    const auto flagged = [](std::uint32_t first, std::uint32_t second) {
        const std::uint32_t k =
            phrasedata::FindChild(phrasedata::CharChildren(phrasedata::kChars[first]), second);
        return phrasedata::SlotHasPhrase(phrasedata::kSlots[k]);
    };
    const Neighbour unknown{contextdata::kEdge - 1, true};  // held for nothing
    std::size_t pairs = 0, leaning = 0, transliterated = 0;
    for (std::uint32_t model = 1; model <= contextdata::kCandidateCount; ++model) {
        const contextdata::Candidates& own = contextdata::kCandidates[model - 1];
        int forms = 0;
        while (forms < contextdata::kForms && own.forms[forms] != 0) ++forms;
        const std::uint32_t c = charOf[model];
        EXPECT_TRUE(flagged(c, c)) << "record " << model << ": the pair of it twice";
        // A character of a form in a transliteration: beside every character of transliterations.
        if ((contextdata::kCharModel[c] & contextdata::kTransliterationForm) != 0) {
            ++transliterated;
            for (std::uint32_t m = 0; m < phrasedata::kCharCount; ++m) {
                if ((contextdata::kCharModel[m] & contextdata::kTransliterationChar) != 0) {
                    EXPECT_TRUE(flagged(c, m) && flagged(m, c))
                        << "record " << model << ", a character of transliterations " << m;
                }
            }
        }
        ASSERT_EQ(contextdata::ChooseForm(model, unknown, unknown), own.forms[0]) << "record " << model;
        std::vector<Held> left{{false, unknown, 0}}, right{{true, unknown, 0}};
        for (const Held& h : held[model]) {
            if (!contextdata::ChoosesAnother(own.weights, h.weights, forms)) {
                (h.right ? right : left).push_back(h);
                continue;
            }
            ++leaning;
            const std::uint32_t n = h.neighbour.c;
            if (n == contextdata::kEdge) {
                EXPECT_NE(contextdata::kCharModel[c] &
                              (h.right ? contextdata::kRightEdgeChooses : contextdata::kLeftEdgeChooses),
                          0)
                    << "record " << model << ": its edge";
            } else if (n == contextdata::kNamesClass) {
                // The class stands for every character of names.
                for (std::uint32_t m = 0; m < phrasedata::kCharCount; ++m) {
                    if ((contextdata::kCharModel[m] & contextdata::kNameChar) != 0) {
                        EXPECT_TRUE(h.right ? flagged(c, m) : flagged(m, c))
                            << "record " << model << ", a character of names " << m;
                    }
                }
            } else {
                EXPECT_NE(n, contextdata::kOtherClass) << "record " << model << ": any other hanzi leans";
                EXPECT_TRUE(h.right ? flagged(c, n) : flagged(n, c))
                    << "record " << model << ", neighbour " << n;
            }
        }
        for (const Held& l : left) {
            for (const Held& r : right) {
                ++pairs;
                ASSERT_EQ(contextdata::ChooseForm(model, l.neighbour, r.neighbour), own.forms[0])
                    << "record " << model << ", neighbours " << l.neighbour.c << " and " << r.neighbour.c;
            }
        }
    }
    EXPECT_GT(pairs, contextdata::kCandidateCount);
    EXPECT_GT(leaning, 100u);
    EXPECT_GT(transliterated, 0u);
}

}  // namespace
