#include "components/levels/CTessamontManager.h"

#include <cstring>
#include <new>
#include <string>

#include "ComponentApi/InterfaceIds.h"
#include "components/common/VersionRule.h"
#include "components/levels/LevelValue.h"
#include "platform/xml/Document.h"

namespace {

constexpr const char* kRowsPath = "/theme/tessamont/levelitem";
constexpr const char* kNoLevelName = "";
constexpr size_t kNameLimit = sizeof(LevelItem::Name) - 1;

}  // namespace

CTessamontManager::CTessamontManager() : m_guard(this) {}

CTessamontManager::~CTessamontManager() = default;

bool CTessamontManager::IsValid() try { return m_guard.Holds(this); } catch (...) {
    return false;
}

bool CTessamontManager::Release() try {
    if (IsValid()) {
        delete this;
    }
    return true;
} catch (...) {
    return true;
}

void* CTessamontManager::Query(const InterfaceId* iid, uint32_t version) try {
    if (iid == nullptr) {
        return nullptr;
    }
    if (SameInterfaceId(*iid, IID_ITessamontManager)) {
        return components::AcceptsVersion(version, components::kTessamontInterfaceNumber) ? this : nullptr;
    }
    if (SameInterfaceId(*iid, IID_IComponent)) {
        return components::AcceptsVersion(version, components::kComponentInterfaceNumber) ? this : nullptr;
    }
    return nullptr;
} catch (...) {
    return nullptr;
}

// A file that does not load (missing, not well-formed, against its DTD) leaves the old
// table; once the document is in hand the table is rebuilt, and a row that cannot be read
// stops the load with the rows so far (and that row, as far as it got) kept.
bool CTessamontManager::Load(const char* path) try {
    if (path == nullptr) {
        return false;
    }
    const std::unique_ptr<xml::Document> document = xml::Document::Load(path);
    if (document == nullptr) {
        return false;
    }
    m_table.clear();
    for (const xml::Node& node : document->SelectNodes(kRowsPath)) {
        m_table.push_back(std::make_unique<LevelItem>());
        if (!ReadRow(node, *m_table.back())) {
            return false;
        }
    }
    return true;
} catch (...) {
    return false;
}

const char* CTessamontManager::GetLevelName(int64_t score, int64_t /*reserved*/) try {
    const LevelItem* row = FindRow(score);
    return row != nullptr ? row->Name : kNoLevelName;
} catch (...) {
    return kNoLevelName;
}

int32_t CTessamontManager::GetLevelImage(int64_t score, int64_t /*reserved*/) try {
    const LevelItem* row = FindRow(score);
    return row != nullptr ? row->Image : 0;
} catch (...) {
    return 0;
}

bool CTessamontManager::ReadRow(const xml::Node& node, LevelItem& row) {
    const std::optional<std::string> score = node.GetAttributeUtf8("score");
    const std::optional<int64_t> scoreValue = score ? levels::ParseInt64(*score) : std::nullopt;
    if (!scoreValue) {
        return false;
    }
    row.Score = *scoreValue;
    const std::optional<std::string> image = node.GetAttributeUtf8("image");
    const std::optional<int32_t> imageValue = image ? levels::ParseInt32(*image) : std::nullopt;
    if (!imageValue) {
        return false;
    }
    row.Image = *imageValue;
    const std::string name = levels::LevelNameFromUtf8(node.TextUtf8(), kNameLimit);
    std::memcpy(row.Name, name.c_str(), name.size() + 1);
    return true;
}

// The first row whose bound reaches the score wins, so ties and unordered files are
// settled by document order.
const LevelItem* CTessamontManager::FindRow(int64_t score) const {
    for (const auto& row : m_table) {
        if (row->Score >= score) {
            return row.get();
        }
    }
    return nullptr;
}
