#!/usr/bin/python3
"""Writes samples/paper.dbf, the sample table the run command opens.

The sample is made by this script alone: a seeded generator combines the word lists below into
a few hundred paper records whose "LWTM" field (the paper's title and a line of summary) holds
GB2312 text, and writes them with Debian's python3-dbf. Run it again to remake the same records (the header keeps the date of the run):

    /usr/bin/python3 tools/make_sample.py [OUTPUT]

Record 1 holds exactly the bytes BC F2 D7 AA B7 B1, the simplified form of the button caption
"簡轉繁"; record 2 holds only ASCII; record 3 has an empty "LWTM"; record 4 fills all 254 bytes.
"""
import datetime
import os
import random
import sys

import dbf

LWTM_WIDTH = 254
RECORDS = 300

REGIONS = ["华北地区", "长江三角洲", "珠江流域", "东北老工业基地", "西南山区", "黄河中下游",
           "沿海开放城市", "少数民族聚居区", "京津冀", "新疆绿洲", "台湾海峡两岸", "江南水乡"]
FIELDS = ["汉语方言", "古代文学", "农业经济", "城市交通", "临床医学", "环境保护", "图书馆学",
          "计算机网络", "现代教育", "传统书法艺术", "企业财务管理", "统计调查", "地质勘探",
          "水利工程", "民间音乐", "中医药"]
OBJECTS = ["数据库系统", "编码转换", "语音识别", "土地利用", "水资源", "人口迁移", "产业结构",
           "文献检索", "质量检测", "电子商务", "课程设计", "风险评估", "气候变化", "历史档案",
           "铁路运输", "医疗保险", "汉字输入法", "乡镇企业"]
ACTIONS = ["现状与对策", "发展趋势", "比较研究", "实证分析", "设计与实现", "若干问题探讨",
           "影响因素", "评价体系", "优化方法", "历史演变", "改革思路", "应用前景"]
METHODS = ["模糊数学", "神经网络", "层次分析法", "遥感技术", "统计模型", "有限元方法",
           "专家系统", "问卷调查", "GIS", "Web服务", "XML", "SQL查询"]
SUMMARY_VERBS = ["讨论了", "分析了", "总结了", "考察了", "比较了", "论述了"]
SUMMARY_ENDS = ["提出了相应的改进建议。", "给出了具体的实施步骤。", "认为应当加强制度建设。",
                "对今后的研究方向作了展望。", "实验结果表明该方法切实可行。",
                "为有关部门的决策提供了参考。"]
SURNAMES = "王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗梁宋郑谢韩唐冯于董萧程曹袁邓许傅沈曾彭吕"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰建国志文红春晓东海燕鹏飞"
JOURNALS = ["计算机学报", "中国图书馆学报", "经济研究", "中华医学杂志", "语言文字应用",
            "地理学报", "教育研究", "农业经济问题", "环境科学", "水利学报", "文艺研究",
            "管理世界"]


def fit(text, width=LWTM_WIDTH):
    """Cuts text to at most width bytes of GB2312, never inside a character."""
    while len(text.encode("gb2312")) > width:
        text = text[:-1]
    return text


def title(rng):
    pattern = rng.randrange(5)
    if pattern == 0:
        return f"{rng.choice(REGIONS)}{rng.choice(OBJECTS)}的{rng.choice(ACTIONS)}"
    if pattern == 1:
        return f"基于{rng.choice(METHODS)}的{rng.choice(OBJECTS)}{rng.choice(ACTIONS)}"
    if pattern == 2:
        a, b = rng.sample(FIELDS, 2)
        return f"论{a}与{b}的关系"
    if pattern == 3:
        return f"{rng.choice(FIELDS)}中的{rng.choice(OBJECTS)}问题：以{rng.choice(REGIONS)}为例"
    return f"{rng.choice(OBJECTS)}在{rng.choice(FIELDS)}中的应用"


def summary(rng):
    return (f"本文{rng.choice(SUMMARY_VERBS)}{rng.choice(REGIONS)}{rng.choice(OBJECTS)}的"
            f"{rng.choice(ACTIONS)}，{rng.choice(SUMMARY_ENDS)}")


def lwtm(rng):
    text = title(rng)
    if rng.random() < 0.6:
        text += "。" + summary(rng)
    if rng.random() < 0.3:
        text += summary(rng)
    return fit(text)


def author(rng):
    return rng.choice(SURNAMES) + "".join(rng.choice(GIVEN) for _ in range(rng.choice((1, 2))))


def full_width(rng):
    """A text of all hanzi that fills the field to its last byte."""
    text = title(rng) + "。"
    while len(text.encode("gb2312")) < LWTM_WIDTH:
        text += summary(rng)
    text = fit(text)
    assert len(text.encode("gb2312")) == LWTM_WIDTH
    return text


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples", "paper.dbf")
    rng = random.Random(20240101)
    fixed = {1: "简转繁", 2: "Conversion of GB2312 text to Big5 & back", 3: "", 4: full_width(rng)}
    assert fixed[1].encode("gb2312") == bytes.fromhex("BCF2D7AAB7B1")

    if os.path.exists(out):
        os.remove(out)
    table = dbf.Table(out, "ID N(6,0); LWTM C(254); AUTHOR C(12); JOURNAL C(24); "
                           "PUBDATE D; PAGES N(4,0)",
                      dbf_type="db3", codepage="cp936")
    table.open(dbf.READ_WRITE)
    start = datetime.date(1985, 1, 1)
    for n in range(1, RECORDS + 1):
        text = fixed.get(n)
        if text is None:
            text = lwtm(rng)
        text.encode("gb2312")  # every character must be in GB2312
        table.append((n, text, author(rng), rng.choice(JOURNALS),
                      start + datetime.timedelta(days=rng.randrange(365 * 25)),
                      rng.randrange(2, 30)))
    table.close()


if __name__ == "__main__":
    main()
