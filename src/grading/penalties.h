#pragma once
// Marking a student's flight plan: penalty points for the true heading and
// the leg time of every leg, compared with the computed plan. Only these two
// are marked; the student's true track and ground speed are not.
#include "core/exercise.h"

namespace korvale {

inline constexpr float kMaxPenalty = 350;  // per leg and cell, and for the total

// Marks legs 1..`legs` (clamped to what the tables hold). Nothing typed counts
// as 0: a heading of 0 degrees, a leg time of 0:00.
//   heading: d = floor(|planned - typed|), the short way round; nothing up to
//            2 degrees, then 2 points a degree.
//   time:    nothing up to 5 seconds off, then 1 point a second.
MarkingResults computePenalties(const ComputedPlan& plan, const StudentTables& student, int legs);

// After a report the student tables are emptied for the next student, each
// only when its leg-1 entry holds something: a table left empty in leg 1
// keeps what was typed in the other legs and shows it again next time.
void clearStudentTables(StudentTables& student);

}  // namespace korvale
