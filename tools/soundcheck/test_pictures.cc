// Reading soundcheck's pictures and pages back with libxml2, screenshots with libpng.
#include "tools/soundcheck/test_pictures.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>

namespace ostinato {
namespace test {
namespace {

// A missing attribute reads the same as an empty one, and the number parsing in walk() then turns
// it into 0. xmlGetProp hands over an allocated string, hence the copy and xmlFree.
std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

bool is(xmlNode* node, const char* name) {
  // The type is tested first because libxml2 names its character data nodes "text", which would
  // otherwise pass for <text> elements.
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The text nodes right under node.
std::string own_text(xmlNode* node) {
  std::string out;
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE) out += reinterpret_cast<const char*>(child->content);
  }
  return out;
}

// The text of node's <title> child.
std::string title_of(xmlNode* node) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (is(child, "title")) return own_text(child);
  }
  return "";
}

// Visits node, its later siblings and their subtrees in document order. The lane goes down by
// value, so a lane's id reaches the elements nested in it but not the groups that follow.
void walk(xmlNode* node, const std::string& lane, Picture& out) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string inner_lane = lane;
    const std::string css = attribute(node, "class");
    if (is(node, "g") && css == "lane") inner_lane = attribute(node, "id");
    if (is(node, "g") && css == "loop") {
      out.loop = std::atoll(attribute(node, "data-frame").c_str());
    }
    // Bars have <title> children too; the parent check keeps them from replacing the document's
    // title.
    if (is(node, "title") && node->parent != nullptr && is(node->parent, "svg")) {
      out.title = own_text(node);
    }
    if (is(node, "text")) {
      out.texts.push_back(own_text(node));
      if (css == "pattern") {
        // Both lists grow together, so index i in each describes the same pattern label.
        out.pattern_frames.push_back(std::atoll(attribute(node, "data-frame").c_str()));
        out.pattern_numbers.push_back(own_text(node));
      }
    }
    // A rect counts as a bar when it lies inside a lane and carries data-start; other rects are
    // passed over.
    if (is(node, "rect") && !inner_lane.empty() && !attribute(node, "data-start").empty()) {
      PictureBar bar;
      bar.lane = inner_lane;
      bar.kind = css;
      bar.start = std::atoll(attribute(node, "data-start").c_str());
      bar.length = std::atoll(attribute(node, "data-length").c_str());
      bar.period = std::atoi(attribute(node, "data-period").c_str());
      bar.x = std::atof(attribute(node, "x").c_str());
      bar.width = std::atof(attribute(node, "width").c_str());
      bar.text = title_of(node);
      out.bars.push_back(bar);
    }
    walk(node->children, inner_lane, out);
  }
}

void collect_links(xmlNode* node, const std::string& element, std::vector<std::string>& out) {
  for (; node != nullptr; node = node->next) {
    // An element without src still adds an empty string, so the result has one entry per matching
    // element.
    if (is(node, element.c_str())) out.push_back(attribute(node, "src"));
    collect_links(node->children, element, out);
  }
}

}  // namespace

Picture read_picture(const std::string& svg) {
  Picture out;
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg",
                              nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    const xmlError* error = xmlGetLastError();
    // NOERROR only silences the printing; the parser still records the error, and its message is
    // copied here.
    out.error = error != nullptr && error->message != nullptr ? error->message : "not XML";
    return out;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  if (root == nullptr || !is(root, "svg")) {
    out.error = "the root element is not <svg>";
  } else {
    walk(root, "", out);
  }
  xmlFreeDoc(doc);
  return out;
}

std::vector<std::string> links_of(const std::string& html, const std::string& element) {
  std::vector<std::string> out;
  // libxml2's HTML parser repairs malformed markup and lowercases tag names, so element must be
  // given in lower case.
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), "index.html",
                                  "utf-8", HTML_PARSE_NONET | HTML_PARSE_NOERROR);
  if (doc == nullptr) return out;
  collect_links(xmlDocGetRootElement(doc), element, out);
  xmlFreeDoc(doc);
  return out;
}

Screenshot read_png(const std::string& path) {
  Screenshot shot;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return shot;
  // The format must be set between the two read calls and before PNG_IMAGE_SIZE, which depends on
  // it: RGB takes 3 bytes a pixel, so a 10 by 4 image needs 120.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which lets pixels_of() step through the buffer 3
  // bytes at a time.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return shot;
  }
  shot.width = static_cast<int>(image.width);
  shot.height = static_cast<int>(image.height);
  shot.rgb = std::move(pixels);
  return shot;
}

int64_t pixels_of(const Screenshot& shot, const std::string& hex, int tolerance) {
  // Skips the leading '#'. "#0072B2" splits into 0, 114 and 178; with tolerance 8, green may then
  // lie between 106 and 122.
  const long value = std::strtol(hex.c_str() + 1, nullptr, 16);
  const int want[3] = {static_cast<int>(value >> 16) & 0xff,
                       static_cast<int>(value >> 8) & 0xff, static_cast<int>(value) & 0xff};
  int64_t count = 0;
  for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
    bool near = true;
    for (int c = 0; c < 3; ++c) near = near && std::abs(shot.rgb[i + c] - want[c]) <= tolerance;
    count += near;
  }
  return count;
}

int64_t decoded_frames(const std::string& path) {
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return -1;
  // sf_readf_short counts frames, not samples, so the block needs room for 4096 frames of each
  // channel.
  std::vector<short> block(4096 * static_cast<size_t>(info.channels));
  int64_t frames = 0;
  for (;;) {
    const sf_count_t got = sf_readf_short(file, block.data(), 4096);
    if (got < 0) {
      frames = -1;
      break;
    }
    if (got == 0) break;
    frames += got;
  }
  // A read that returns 0 may be the end of the file or a decoding failure; the error state tells
  // them apart, so a file that breaks off with an error gives -1 instead of a partial count.
  if (sf_error(file) != SF_ERR_NO_ERROR) frames = -1;
  sf_close(file);
  return frames;
}

}  // namespace test
}  // namespace ostinato
