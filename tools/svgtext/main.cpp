// svgtext NAME SOURCE.svg CATALOGUE.po OUT.svg [FONT]
//
// Writes SOURCE.svg to OUT.svg with the words of its <text> and <tspan>
// elements replaced by their translations in CATALOGUE.po, looked up with
// the picture's NAME ("title/button_newgame") as the msgctxt and the
// element's Japanese as the msgid. A text without a translation stays as it
// is. FONT, if given, replaces the font-family of the translated elements.
// Fails, naming the entry, when the catalogue translates a text of NAME
// that the picture no longer holds: the catalogue is out of date.
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

  // A text element without elements inside: its opening tag, its words, its
  // closing tag.
  static const std::regex kText(R"((<(text|tspan)\b[^>]*>)([^<]*)(</\2>))");
  static const std::regex kFont(R"(font-family="[^"]*")");
  std::string result;
  std::set<std::string> used;
  auto last = svg.cbegin();
  for (std::sregex_iterator it(svg.cbegin(), svg.cend(), kText), end; it != end; ++it) {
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
    result += open + xml_escape(*translated) + m[4].str();
  }
  result.append(last, svg.cend());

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
