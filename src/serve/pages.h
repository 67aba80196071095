#pragma once
// The class's pages as HTML, and the style sheet and script they load. The
// pages work without the script (plain form posts, a refresh for the class
// table); the script only adds live cell checks and the table's updates.
// Every text from outside (names, typed cells) is escaped.
#include <string>
#include <vector>

#include "serve/class_room.h"

namespace korvale {

extern const char* const kStyleSheet;
extern const char* const kPageScript;

// The student's page: the exercise chooser, the exercise's head and its
// flight-plan table with the cells to type. After a refused submission,
// `typed` holds what was sent and `problems` what the table would drop.
std::string studentPage(const ClassRoom& room, std::size_t exercise, const std::vector<FormField>* typed = nullptr,
                        const std::vector<CellProblem>& problems = {}, const std::string& message = "");

// A stored plan's penalty report, as the report screen shows it.
std::string reportPage(const ClassRoom& room, const StoredPlan& plan, bool justStored);

// A stored plan whose report is held back until the instructor releases the
// reports: the page looks again by itself.
std::string heldReportPage(const ClassRoom& room, const StoredPlan& plan);

// A short page with one message (refusals, errors).
std::string messagePage(const std::string& title, const std::string& message, const std::string& back = "/");

// The instructor's page under its address, and the class table as JSON.
std::string instructorPage(const ClassRoom& room, const std::string& base);
std::string classTableJson(const ClassRoom& room);

// The answer of a live cell check: {"ok":true,"value":"07"} or
// {"ok":false,"message":"..."}.
std::string cellCheckJson(const std::string& cell, const std::string& value);

}  // namespace korvale
