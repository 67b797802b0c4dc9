// svgtext NAME SOURCE.svg CATALOGUE.po OUT.svg [FONT]
//
// Writes SOURCE.svg to OUT.svg with the words of its <text> and <tspan>
// elements replaced by their translations in CATALOGUE.po, looked up with
// the picture's NAME ("title/button_newgame") as the msgctxt and the
// element's Japanese as the msgid. A text without a translation stays as it
// is. FONT, if given, replaces the font-family of the translated elements.
// A translated text takes the size data-en-size where it has one.
// Words written one character at a time (a vertical line, letters in a row
// of windows) stand together in a <g data-words="THE JAPANESE"
// data-box="X Y W H">: its translation replaces the group's contents with
// lines (split at "\n") centred in the box, at data-size units (40 unless
// given), in data-fill (ink unless given), turned by data-rotate degrees
// about the box's centre if given.
// Fails, naming the entry, when the catalogue translates a text of NAME
// that the picture no longer holds: the catalogue is out of date.
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/catalogue.h"

namespace {

std::string xml_unescape(const std::string& s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  std::string out = s;
  for (const auto& [entity, plain] : kEntities)
    for (std::size_t at = 0; (at = out.find(entity, at)) != std::string::npos; at += 1)
      out.replace(at, std::string(entity).size(), plain);
  return out;
}

std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string attribute(const std::string& tag, const std::string& name, const std::string& fallback) {
  const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(tag, m, pattern) ? m[1].str() : fallback;
}

std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// The lines of a sentence group's translation, laid out in its box.
bool lay_out_group(const std::string& open, const std::string& translated, const std::string& font, std::string& out,
                   std::string& error) {
  std::istringstream box_text(attribute(open, "data-box", ""));
  double x = 0, y = 0, w = 0, h = 0;
  if (!(box_text >> x >> y >> w >> h) || w <= 0 || h <= 0) {
    error = "a data-words group needs data-box=\"X Y W H\"";
    return false;
  }
  const double size = std::stod(attribute(open, "data-size", "40"));
  const std::string fill = attribute(open, "data-fill", "#3b2a20");
  const std::string rotate = attribute(open, "data-rotate", "");
  std::vector<std::string> lines;
  std::istringstream split(translated);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  const double cx = x + w / 2, cy = y + h / 2, step = size * 1.3;
  // The first baseline: the block of lines centred on the box's middle, a
  // line's ink sitting about 0.35 of its size above its baseline.
  double baseline = cy - step * (static_cast<double>(lines.size()) - 1) / 2 + size * 0.35;
  out += open;
  for (const std::string& line : lines) {
    out += "<text x=\"" + number(cx) + "\" y=\"" + number(baseline) + "\" font-family=\"" +
           (font.empty() ? "IPAGothic" : font) + "\" font-size=\"" + number(size) +
           "\" text-anchor=\"middle\" fill=\"" + fill + "\"" +
           (rotate.empty() ? "" : " transform=\"rotate(" + rotate + " " + number(cx) + " " + number(cy) + ")\"") + ">" +
           xml_escape(line) + "</text>";
    baseline += step;
  }
  out += "</g>";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::cerr << "usage: svgtext NAME SOURCE.svg CATALOGUE.po OUT.svg [FONT]\n";
    return 2;
  }
  const std::string name = argv[1], source = argv[2], po = argv[3], out_path = argv[4];
  const std::string font = argc == 6 ? argv[5] : "";
  karakuri::Catalogue catalogue;
  std::string error;
  if (!catalogue.read(po, error)) {
    std::cerr << "svgtext: " << error << "\n";
    return 1;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "svgtext: cannot read " << source << "\n";
    return 1;
  }
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string svg = whole.str();

  std::set<std::string> used;
  // Sentence groups first: a group (with no group inside) whose opening
  // tag has data-words.
  std::string grouped;
  std::size_t at = 0;
  for (std::size_t mark; (mark = svg.find(" data-words=\"", at)) != std::string::npos;) {
    const std::size_t open_at = svg.rfind("<g", mark), open_end = svg.find('>', mark);
    const std::size_t close_at = open_end == std::string::npos ? open_end : svg.find("</g>", open_end);
    if (open_at == std::string::npos || open_at < at || close_at == std::string::npos) {
      std::cerr << "svgtext: " << source << ": data-words outside a <g> element\n";
      return 1;
    }
    grouped.append(svg, at, open_at - at);
    at = close_at + 4;
    const std::string open = svg.substr(open_at, open_end + 1 - open_at);
    const std::string words = xml_unescape(attribute(open, "data-words", ""));
    const std::string* translated = catalogue.find(name, words);
    if (!translated) {
      grouped.append(svg, open_at, at - open_at);
      continue;
    }
    used.insert(words);
    if (!lay_out_group(open, *translated, font, grouped, error)) {
      std::cerr << "svgtext: " << source << ": \"" << words << "\": " << error << "\n";
      return 1;
    }
  }
  grouped.append(svg, at, std::string::npos);
  const std::string& svg_text = grouped;

  // A text element without elements inside: its opening tag, its words, its
  // closing tag.
  static const std::regex kText(R"((<(text|tspan)\b[^>]*>)([^<]*)(</\2>))");
  static const std::regex kFont(R"(font-family="[^"]*")");
  std::string result;
  auto last = svg_text.cbegin();
  for (std::sregex_iterator it(svg_text.cbegin(), svg_text.cend(), kText), end; it != end; ++it) {
    const std::smatch& m = *it;
    result.append(last, m[0].first);
    last = m[0].second;
    std::string open = m[1].str();
    const std::string words = xml_unescape(m[3].str());
    const std::string* translated = catalogue.find(name, words);
    if (!translated) {
      result += m[0].str();
      continue;
    }
    used.insert(words);
    if (!font.empty()) {
      if (std::regex_search(open, kFont))
        open = std::regex_replace(open, kFont, "font-family=\"" + font + "\"");
      else
        open.insert(open.size() - 1, " font-family=\"" + font + "\"");
    }
    // English often runs longer than its Japanese: data-en-size gives the
    // size of a translated text where the Japanese size would not fit.
    const std::string size = attribute(open, "data-en-size", "");
    if (!size.empty()) {
      static const std::regex kSize(R"(font-size="[^"]*")");
      if (std::regex_search(open, kSize))
        open = std::regex_replace(open, kSize, "font-size=\"" + size + "\"");
      else
        open.insert(open.size() - 1, " font-size=\"" + size + "\"");
    }
    result += open + xml_escape(*translated) + m[4].str();
  }
  result.append(last, svg_text.cend());

  for (const karakuri::CatalogueEntry& e : catalogue.entries()) {
    if (e.context == name && !e.text.empty() && !used.count(e.id)) {
      std::cerr << "svgtext: " << po << ":" << e.line << ": the picture " << name << " (" << source
                << ") has no text \"" << e.id << "\" any more\n";
      return 1;
    }
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out << result;
  if (!out.flush()) {
    std::cerr << "svgtext: cannot write " << out_path << "\n";
    return 1;
  }
  return 0;
}
