/*
 * Joins the problems into the exception's what() text, then moves the list into the member; bases
 * are initialised first, so the text is complete before the move.
 */
#include "tools/publish/Refusal.h"

namespace publish {

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace

Refusal::Refusal(std::vector<std::string> problems)
    : std::runtime_error(JoinLines(problems)), m_problems(std::move(problems)) {}

}  // namespace publish
