#include "serve/pages.h"

#include "core/numbers.h"
#include "grading/penalty_report.h"
#include "grading/plan_cells.h"
#include "platform/cp437.h"

namespace korvale {
namespace {

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Exercise texts are CP437; the pages are UTF-8.
std::string shown(const std::string& cp437) { return htmlEscaped(cp437ToUtf8(cp437, true)); }

std::string pageHead(const std::string& title, const std::string& extraHead = "") {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + htmlEscaped(title) + "</title><link rel=\"stylesheet\" href=\"/style.css\">" + extraHead +
         "</head>\n<body><main>\n";
}

const char* const kPageEnd = "</main><script src=\"/app.js\"></script></body></html>\n";

std::string exerciseHead(const Exercise& ex) {
  return "<p class=\"head\"><span>NAVEX <b>" + shown(ex.navexIdent) + "</b></span> <span>WIND " +
         trimmed(plainNumber(ex.windDirection)) + "/" + trimmed(plainNumber(ex.windSpeed)) + " KTS</span> <span>TAS " +
         trimmed(plainNumber(ex.tas)) + "</span></p>\n";
}

const std::string* typedValue(const std::vector<FormField>* typed, const std::string& name) {
  return typed ? formValue(*typed, name) : nullptr;
}

const char* cellName(PlanCell cell) {
  switch (cell) {
    case PlanCell::Track: return "true track";
    case PlanCell::Heading: return "true heading";
    case PlanCell::Speed: return "ground speed";
    case PlanCell::Minutes: return "leg time, minutes";
    case PlanCell::Seconds: return "leg time, seconds";
  }
  return "";
}

}  // namespace

std::string studentPage(const ClassRoom& room, std::size_t exercise, const std::vector<FormField>* typed,
                        const std::vector<CellProblem>& problems, const std::string& message) {
  const auto& exercises = room.exercises();
  const ServeExercise& e = exercises.at(exercise);
  const Exercise& ex = e.exercise;
  std::string html = pageHead("Flight plan " + cp437ToUtf8(ex.navexIdent, true));
  html += "<h1>Flight plan</h1>\n";
  if (exercises.size() > 1) {
    html += "<form method=\"get\" action=\"/\" class=\"choose\" id=\"choose\"><label for=\"x\">Exercise</label> "
            "<select id=\"x\" name=\"x\">";
    for (std::size_t i = 0; i < exercises.size(); ++i)
      html += "<option value=\"" + std::to_string(i) + "\"" + (i == exercise ? " selected" : "") + ">" +
              shown(exercises[i].exercise.navexIdent) + "</option>";
    html += "</select> <button type=\"submit\">Show</button></form>\n";
  }
  if (!message.empty()) html += "<p class=\"alert\" role=\"alert\">" + htmlEscaped(message) + "</p>\n";
  html += "<form method=\"post\" action=\"/submit\" id=\"plan\" autocomplete=\"off\">\n"
          "<input type=\"hidden\" name=\"exercise\" value=\"" + std::to_string(exercise) + "\">\n";
  html += exerciseHead(ex);

  auto problemOf = [&](int leg, PlanCell cell) -> const CellProblem* {
    for (const CellProblem& p : problems)
      if (p.leg == leg && (leg == 0 || p.cell == cell)) return &p;
    return nullptr;
  };
  const std::string* typedName = typedValue(typed, "student");
  const CellProblem* nameProblem = problemOf(0, PlanCell::Heading);
  html += "<p class=\"name\"><label for=\"student\">Your name</label> ";
  const std::string described = " aria-describedby=\"student-problem\"";
  if (room.classList().empty()) {
    html += "<input id=\"student\" name=\"student\" maxlength=\"" + std::to_string(kMaxNameCharacters) +
            "\" autocomplete=\"name\" required" + described + " value=\"" +
            htmlEscaped(typedName ? *typedName : "") + "\">";
  } else {
    html += "<select id=\"student\" name=\"student\" required" + described + "><option value=\"\">(choose)</option>";
    for (const std::string& name : room.classList())
      html += "<option" + std::string(typedName && *typedName == name ? " selected" : "") + ">" + htmlEscaped(name) +
              "</option>";
    html += "</select>";
  }
  html += " <span class=\"problem\" id=\"student-problem\" aria-live=\"polite\">" +
          (nameProblem ? htmlEscaped(nameProblem->message) : std::string()) + "</span></p>\n";

  html += "<div class=\"scroll\"><table class=\"plan\">\n<caption>Type your flight plan. Cells as in the flight-plan "
          "table: TT, TH and GS up to 5 characters and at most 360, leg time minutes and seconds 0 to 59."
          "</caption>\n<thead><tr><th scope=\"col\">LEG</th><th scope=\"col\">DIST</th><th scope=\"col\">TT</th>"
          "<th scope=\"col\">TH</th><th scope=\"col\">GS</th><th scope=\"colgroup\" colspan=\"2\">LEG TIME</th></tr>"
          "<tr class=\"units\"><td></td><td>NM</td><td>deg</td><td>deg</td><td>kts</td><th scope=\"col\">min</th>"
          "<th scope=\"col\">sec</th></tr></thead>\n<tbody>\n";
  for (int leg = 1; leg <= e.legs; ++leg) {
    const auto k = static_cast<std::size_t>(leg);
    html += "<tr><th scope=\"row\">" + std::to_string(leg) + "</th><td class=\"num\">" +
            trimmed(formatPattern(ex.legDistance[k], "##.#")) + "</td>";
    for (int c = 0; c < kPlanCells; ++c) {
      const auto cell = static_cast<PlanCell>(c);
      const std::string field = planCellField(cell, leg);
      const bool time = cell == PlanCell::Minutes || cell == PlanCell::Seconds;
      if (cell == PlanCell::Track && e.tracksGiven()) {
        html += "<td class=\"num given\">" + shown(ex.legTrackText[k]) + "</td>";
        continue;
      }
      const std::string* value = typedValue(typed, field);
      const CellProblem* problem = problemOf(leg, cell);
      html += std::string("<td") + (cell == PlanCell::Minutes ? " class=\"min\"" : "") + ">";
      html += "<label class=\"sr\" for=\"" + field + "\">Leg " + std::to_string(leg) + " " + cellName(cell) + "</label>";
      html += "<input id=\"" + field + "\" name=\"" + field + "\" data-cell=\"" + (time ? "time" : "number") +
              "\" inputmode=\"" + (time ? "numeric" : "decimal") + "\" maxlength=\"5\" size=\"5\"" +
              " aria-describedby=\"" + field + "-problem\"" + (problem ? " aria-invalid=\"true\"" : "") + " value=\"" +
              htmlEscaped(value ? *value : "") + "\">";
      html += "<span class=\"problem\" id=\"" + field + "-problem\" aria-live=\"polite\">" +
              (problem ? htmlEscaped(problem->message) : std::string()) + "</span></td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody></table></div>\n<p><button type=\"submit\" class=\"send\">Submit my plan</button></p>\n</form>\n";
  return html + kPageEnd;
}

std::string reportPage(const ClassRoom& room, const StoredPlan& plan, bool justStored) {
  const ServeExercise& e = room.exercises().at(plan.exercise);
  const ComputedPlan& p = e.exercise.plan();
  const StudentTables tables = room.tablesOf(plan);
  const MarkingResults marks = room.marksOf(plan);
  std::string html = pageHead("Penalty report");
  html += "<h1>Penalty report</h1>\n";
  if (justStored) html += "<p class=\"stored\" role=\"status\">Your plan is stored.</p>\n";
  html += "<p class=\"who\">STUDENT: <b>" + htmlEscaped(plan.name) + "</b></p>\n" + exerciseHead(e.exercise);
  html += "<div class=\"scroll\"><table class=\"report\">\n<thead><tr><th scope=\"col\" rowspan=\"2\">LEG</th>"
          "<th scope=\"colgroup\" colspan=\"3\">TH</th><th scope=\"colgroup\" colspan=\"3\">TIME ON LEG</th></tr>"
          "<tr><th scope=\"col\">planned</th><th scope=\"col\">yours</th><th scope=\"col\">PEN</th>"
          "<th scope=\"col\">planned</th><th scope=\"col\">yours</th><th scope=\"col\">PEN</th></tr></thead>\n<tbody>\n";
  for (int leg = 1; leg <= e.legs; ++leg) {
    const auto k = static_cast<std::size_t>(leg);
    html += "<tr><th scope=\"row\">" + std::to_string(leg) + "</th><td>" + shown(p.legHeadingText[k]) + "</td><td>" +
            trimmed(formatPattern(tables.studentHeading[k], "###.#")) + "</td><td class=\"pen\">" +
            trimmed(formatPattern(marks.headingPenalty[k], "###")) + "</td><td>" + shown(p.legTimeText[k]) +
            "</td><td>" + htmlEscaped(marks.studentLegTime[k]) + "</td><td class=\"pen\">" +
            trimmed(formatPattern(marks.timePenalty[k], "###")) + "</td></tr>\n";
  }
  html += "</tbody>\n<tfoot><tr><th scope=\"row\" colspan=\"3\">Totals</th><td class=\"pen\">" +
          trimmed(formatPattern(marks.headingPenaltyTotal, "####")) + "</td><td colspan=\"2\"></td><td class=\"pen\">" +
          trimmed(formatPattern(marks.timePenaltyTotal, "####")) + "</td></tr>\n"
          "</tfoot></table></div>\n<p class=\"total\">TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN: <b id=\"total\">" +
          trimmed(formatPattern(marks.totalPenalty, "###")) + "</b></p>\n";
  // The rows of the report screen as they stand there.
  html += "<details><summary>As on the report screen</summary><pre class=\"screen\">";
  for (const std::string& line : reportLines(penaltyReport(p, tables, marks, e.legs)))
    html += htmlEscaped(cp437ToUtf8(line, true)) + "\n";
  html += "</pre></details>\n";
  return html + kPageEnd;
}

std::string heldReportPage(const ClassRoom& room, const StoredPlan& plan) {
  const ServeExercise& e = room.exercises().at(plan.exercise);
  std::string html = pageHead("Plan stored", "<meta http-equiv=\"refresh\" content=\"15\">");
  html += "<h1>Your plan is stored</h1>\n<p class=\"who\">STUDENT: <b>" + htmlEscaped(plan.name) + "</b></p>\n" +
          exerciseHead(e.exercise) +
          "<p class=\"stored\" role=\"status\">Your instructor shows the reports when the class is done. Keep this "
          "page open: it looks again every 15 seconds and shows your report then.</p>\n";
  return html + kPageEnd;
}

std::string messagePage(const std::string& title, const std::string& message, const std::string& back) {
  return pageHead(title) + "<h1>" + htmlEscaped(title) + "</h1>\n<p class=\"alert\" role=\"alert\">" +
         htmlEscaped(message) + "</p>\n<p><a href=\"" + htmlEscaped(back) + "\">Back</a></p>\n" + kPageEnd;
}

namespace {

std::string points(float value) { return std::to_string(roundHalfEven(value)); }

std::string classCount(const ClassRoom& room) {
  return "Submitted: " + std::to_string(room.plans().size()) +
         (room.classList().empty() ? "" : " of " + std::to_string(room.classList().size()));
}

}  // namespace

std::string instructorPage(const ClassRoom& room, const std::string& base) {
  std::string html =
      pageHead("Class", "<noscript><meta http-equiv=\"refresh\" content=\"10\"></noscript>");
  html += "<h1>Class</h1>\n<div id=\"instructor\" data-version=\"" + std::to_string(room.version()) + "\">\n";
  html += "<p id=\"count\" role=\"status\">" + htmlEscaped(classCount(room)) + "</p>\n";
  if (!room.classList().empty()) {
    std::string names;
    for (const std::string& name : room.missing()) names += (names.empty() ? "" : ", ") + htmlEscaped(name);
    html += "<p>Missing: <span id=\"missing\">" + (names.empty() ? std::string("nobody") : names) + "</span></p>\n";
  }
  html += "<p class=\"actions\"><a class=\"button\" href=\"" + base + "/marks.csv\">Marks (CSV)</a> "
          "<a class=\"button\" href=\"" + base + "/marks.pdf\">Reports (PDF)</a></p>\n";
  if (room.reportsHeld()) {
    if (room.reportsReleased()) {
      html += "<p id=\"released\">The reports are released: every student sees theirs.</p>\n";
    } else {
      html += "<form method=\"post\" action=\"" + base + "/release\" id=\"release\"><p>The reports are held back. "
              "<button type=\"submit\">Release the reports</button></p></form>\n";
    }
  }
  html += "<div class=\"scroll\"><table class=\"class\" id=\"class\">\n<thead><tr><th scope=\"col\">Student</th>"
          "<th scope=\"col\">Exercise</th><th scope=\"col\">Submitted at</th><th scope=\"col\">Heading penalties</th>"
          "<th scope=\"col\">Time penalties</th><th scope=\"col\">Total</th><th scope=\"col\"></th></tr></thead>\n"
          "<tbody>\n";
  for (const StoredPlan& plan : room.plans()) {
    html += "<tr><th scope=\"row\" data-label=\"Student\"><a href=\"" + base + "/report?student=" +
            urlEncoded(plan.name) + "\">" + htmlEscaped(plan.name) + "</a></th><td data-label=\"Exercise\">" + shown(room.exercises().at(plan.exercise).exercise.navexIdent) +
            "</td><td data-label=\"Submitted at\">" + htmlEscaped(plan.submittedAt) +
            "</td><td class=\"pen\" data-label=\"Heading penalties\">" + points(plan.headingTotal) +
            "</td><td class=\"pen\" data-label=\"Time penalties\">" + points(plan.timeTotal) +
            "</td><td class=\"pen\" data-label=\"Total\">" + points(plan.total) + "</td><td class=\"do\">";
    if (plan.reopened) {
      html += "reopened";
    } else {
      html += "<form method=\"post\" action=\"" + base + "/reopen\"><input type=\"hidden\" name=\"student\" value=\"" +
              htmlEscaped(plan.name) + "\"><button type=\"submit\">Reopen</button></form>";
    }
    html += "</td></tr>\n";
  }
  html += "</tbody></table></div>\n</div>\n";
  return html + kPageEnd;
}

std::string classTableJson(const ClassRoom& room) {
  std::string json = "{\"version\":" + std::to_string(room.version()) + ",\"count\":\"" +
                     jsonEscaped(classCount(room)) + "\",\"released\":" + (room.reportsReleased() ? "true" : "false") +
                     ",\"missing\":[";
  bool first = true;
  for (const std::string& name : room.missing()) {
    json += std::string(first ? "" : ",") + "\"" + jsonEscaped(name) + "\"";
    first = false;
  }
  json += "],\"rows\":[";
  first = true;
  for (const StoredPlan& plan : room.plans()) {
    json += std::string(first ? "" : ",") + "{\"student\":\"" + jsonEscaped(plan.name) + "\",\"exercise\":\"" +
            jsonEscaped(cp437ToUtf8(room.exercises().at(plan.exercise).exercise.navexIdent, true)) +
            "\",\"submitted\":\"" + jsonEscaped(plan.submittedAt) + "\",\"heading\":" + points(plan.headingTotal) +
            ",\"time\":" + points(plan.timeTotal) + ",\"total\":" + points(plan.total) +
            ",\"reopened\":" + (plan.reopened ? "true" : "false") + "}";
    first = false;
  }
  return json + "]}";
}

std::string cellCheckJson(const std::string& cell, const std::string& value) {
  std::string problem;
  std::string text(value);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (cell == "time") {
    if (auto v = planTimeCell(text, problem)) return "{\"ok\":true,\"value\":\"" + jsonEscaped(*v) + "\"}";
  } else {
    if (planNumberCell(text, problem)) return "{\"ok\":true,\"value\":\"" + jsonEscaped(text) + "\"}";
  }
  return "{\"ok\":false,\"message\":\"" + jsonEscaped(problem) + "\"}";
}

}  // namespace korvale
