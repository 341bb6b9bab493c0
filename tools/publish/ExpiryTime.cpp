#include "tools/publish/ExpiryTime.h"

#include <chrono>

namespace publish {

namespace {

constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";

bool HasTheForm(std::string_view text)
{
    if (text.size() != kForm.size())
        return false;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i])
            return false;
    }
    return true;
}

int Number(std::string_view text, std::size_t at, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::optional<std::int64_t> ExpiryTime::Parse(std::string_view text)
{
    using namespace std::chrono;
    if (!HasTheForm(text))
        return std::nullopt;
    const year_month_day date{year(Number(text, 0, 4)), month(unsigned(Number(text, 5, 2))),
                              day(unsigned(Number(text, 8, 2)))};
    const int hour = Number(text, 11, 2);
    const int minute = Number(text, 14, 2);
    const int second = Number(text, 17, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const sys_seconds at = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return at.time_since_epoch().count();
}

}  // namespace publish
