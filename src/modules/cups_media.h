#pragma once
// The paper of a print queue from what the service says of it, in plain
// functions over its IPP attributes (the tests give them answers of their
// own).
#include <cups/cups.h>

#include <string>

namespace korvale {

// The size name of a media-col collection: its media-size-name, else the
// PWG name of its media-size; "" when it has neither.
inline std::string mediaColName(ipp_attribute_t* mediaCol) {
  ipp_t* col = mediaCol ? ippGetCollection(mediaCol, 0) : nullptr;
  if (!col) return "";
  if (ipp_attribute_t* name = ippFindAttribute(col, "media-size-name", IPP_TAG_ZERO))
    if (const char* text = ippGetString(name, 0, nullptr); text && *text) return text;
  ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* dimensions = size ? ippGetCollection(size, 0) : nullptr;
  ipp_attribute_t* x = dimensions ? ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER) : nullptr;
  ipp_attribute_t* y = dimensions ? ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER) : nullptr;
  if (!x || !y) return "";
  const pwg_media_t* pwg = pwgMediaForSize(ippGetInteger(x, 0), ippGetInteger(y, 0));
  return pwg && pwg->pwg ? pwg->pwg : "";
}

// A queue's default paper: its media-default, else (empty or "none", as
// cupsd gives it for some queues) its media-col-default.
inline std::string queueMedia(ipp_attribute_t* mediaDefault, ipp_attribute_t* mediaColDefault) {
  std::string media;
  if (mediaDefault)
    if (const char* keyword = ippGetString(mediaDefault, 0, nullptr)) media = keyword;
  if (media.empty() || media == "none") media = mediaColName(mediaColDefault);
  return media;
}

// The North American sizes (PWG names na_*, or PPD names) are printed on
// Letter, everything else on A4.
inline bool letterMedia(const std::string& media) {
  if (media.rfind("na_", 0) == 0) return true;
  for (const char* name : {"Letter", "Legal", "letter", "legal"})
    if (media.rfind(name, 0) == 0) return true;
  return false;
}

}  // namespace korvale
