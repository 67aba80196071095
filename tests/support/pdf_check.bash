# The shell tests' check of a PDF they made, as the C++ tests' expectSoundPdf:
# qpdf --check must find it sound (0; 2 is an error, 3 a warning).
#   source tests/support/pdf_check.bash; sound_pdf FILE || fail ...
sound_pdf() {
  local out
  out=$(qpdf --check "$1" 2>&1) && return 0
  printf 'qpdf --check %s:\n%s\n' "$1" "$out" >&2
  return 1
}
