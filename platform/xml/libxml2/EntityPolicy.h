#pragma once
// Decides which external resources libxml2 may read while this thread parses through us.
// libxml2's external entity loader is one for the whole process; ours is installed once and
// applies only while an EntityPolicy is active on the calling thread (other libxml2 users in the
// process keep the previous loader). With a policy active, nothing from the network is ever
// read, and a local file only when it is the one file the policy allows (the document's DTD).
#include <string>

namespace xml {

class EntityPolicy {
public:
    // allowedFile: canonical path of the one local file that may be read ("" for none).
    explicit EntityPolicy(std::string allowedFile = std::string());
    ~EntityPolicy();
    EntityPolicy(const EntityPolicy&) = delete;
    EntityPolicy& operator=(const EntityPolicy&) = delete;

    bool Allows(const std::string& canonicalPath) const;

private:
    std::string m_allowedFile;
    const EntityPolicy* m_previous;
};

}  // namespace xml
