#pragma once

#include <Foundation/PropertyList.h>
#include <Foundation/PropertyListVisitor.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

// What the two formats' readers and writers share.
namespace platform::PropertyList::detail {

// Containers nest at most this deep in a list that is read or written. libxml2 refuses documents
// nested deeper than 256 elements by itself, so the limit stays inside that for both formats to
// agree, and is still far beyond any list the system keeps.
constexpr std::size_t kMaxDepth = 128;

id parseBinary(std::string_view bytes);
id parseXML(std::string_view bytes);

// Why an XML list was refused. Most refusals are of documents that are not well-formed, but a
// few are of well-formed XML that a list never holds and this reader does not take: another
// encoding than UTF-8, a document type that declares anything, and bytes after the document
// past a NUL. libxml2 read some of those; the reader it is checked against tells them apart.
enum class XMLRefusal { None, Malformed, Encoding, Declarations, AfterDocument };
struct XMLReading {
    id value;
    XMLRefusal refusal = XMLRefusal::None;
};
XMLReading readXML(std::string_view bytes);
std::string serializeBinary(const NSObject& root);
std::string serializeXML(const NSObject& root);
// The XML list, or nothing when XML cannot carry every value exactly as it is.
std::optional<std::string> serializeXMLExactly(const NSObject& root);

// The containers a writer is inside, from the root down. A container already on the path would
// contain itself, and one past the depth limit could not be read back: both are left out.
class ContainerPath {
  public:
    bool admits(const NSObject& container) const {
        return path_.size() < kMaxDepth &&
               std::find(path_.begin(), path_.end(), &container) == path_.end();
    }
    void enter(const NSObject& container) { path_.push_back(&container); }
    void leave() { path_.pop_back(); }

  private:
    std::vector<const NSObject*> path_;
};

} // namespace platform::PropertyList::detail
