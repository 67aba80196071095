// A queue's paper from the attributes the print service answers with: the
// answers built here as the service would send them.
#include "modules/cups_media.h"

#include <gtest/gtest.h>

#include <string>

namespace korvale {
namespace {

// A media-col value: a media-size of x by y (hundredths of a millimetre),
// with a media-size-name when one is given.
ipp_attribute_t* addMediaCol(ipp_t* answer, int x, int y, const char* sizeName = nullptr) {
  ipp_t* size = ippNew();
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", x);
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", y);
  ipp_t* col = ippNew();
  ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
  if (sizeName) ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-size-name", nullptr, sizeName);
  ipp_attribute_t* attr = ippAddCollection(answer, IPP_TAG_PRINTER, "media-col-default", col);
  ippDelete(size);
  ippDelete(col);
  return attr;
}

TEST(CupsMedia, MediaColDefaultSpeaksWhenMediaDefaultIsEmpty) {
  const struct {
    const char* mediaDefault;  // nullptr: none in the answer
    int x, y;                  // media-col-default's size; 0: none
    const char* sizeName;
    const char* media;
    bool letter;
  } cases[] = {
      {"na_letter_8.5x11in", 0, 0, nullptr, "na_letter_8.5x11in", true},
      {"iso_a4_210x297mm", 21590, 27940, nullptr, "iso_a4_210x297mm", false},  // media-default first
      {"", 21590, 27940, nullptr, "na_letter_8.5x11in", true},                 // empty, as cupsd says it
      {"none", 21590, 35560, nullptr, "na_legal_8.5x14in", true},
      {nullptr, 21590, 27940, nullptr, "na_letter_8.5x11in", true},
      {"", 21000, 29700, nullptr, "iso_a4_210x297mm", false},
      {"", 21590, 27940, "na_letter_8.5x11in", "na_letter_8.5x11in", true},    // by its name
      {"", 0, 0, nullptr, "", false},                                          // nothing said: A4
      {"Letter", 0, 0, nullptr, "Letter", true},                               // a PPD's name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mediaDefault ? c.mediaDefault : "(none)") + " " + std::to_string(c.x));
    ipp_t* answer = ippNew();
    ipp_attribute_t* mediaDefault =
        c.mediaDefault ? ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, c.mediaDefault)
                       : nullptr;
    ipp_attribute_t* mediaCol = c.x ? addMediaCol(answer, c.x, c.y, c.sizeName) : nullptr;
    const std::string media = queueMedia(mediaDefault, mediaCol);
    EXPECT_EQ(media, c.media);
    EXPECT_EQ(letterMedia(media), c.letter);
    ippDelete(answer);
  }
}

}  // namespace
}  // namespace korvale
