#include <Foundation/PropertyListXMLElementReader.h>

#include <Foundation/NSArray.h>

#include <iterator>
#include <memory>
#include <utility>

namespace platform::PropertyList::detail {

// Only the scanner says why it refused a list; a list the scanner took whose elements stand
// where they may not is malformed, which is what the scanner says when it refused nothing.
XMLReading XMLElementReader::read() {
    if (!scanner_.prolog() || !rootElement() || !contents() || !scanner_.epilogue())
        return {nullptr, scanner_.refusal()};
    return {std::move(result_), XMLRefusal::None};
}

inline bool XMLElementReader::rootElement() {
    Element element{};
    bool empty = false;
    if (!scanner_.rootTag(element, empty) || element != Element::Plist || empty)
        return false;
    open_.push_back({Element::Plist, 0, 0, 0, false, {}});
    return true;
}

// The insides of the open containers, to the end of <plist>. The private members are inline and
// inlined here whole, for the reason the scanner's are.
[[gnu::flatten]] inline bool XMLElementReader::contents() {
    while (!open_.empty()) {
        XMLScanner::Tag tag{};
        if (!scanner_.nextTag(open_.back().element, tag))
            return false;
        if (!(tag.closing ? close() : child(tag)))
            return false;
    }
    return true;
}

inline bool XMLElementReader::child(const XMLScanner::Tag& tag) {
    Open& parent = open_.back();
    if (!admits(parent.element, parent.values, parent.keyWaiting, tag.element))
        return false;
    if (isContainer(tag.element)) {
        // The depth of a value below <plist>, which is the first container open.
        if (open_.size() - 1 >= kMaxDepth)
            return false;
        open_.push_back({tag.element, objects_.size(), entries_.size(), 0, false, {}});
        return !tag.empty || close();
    }
    if (tag.element == Element::Key) {
        parent.key.assign(tag.text);
        parent.keyWaiting = true;
        return true;
    }
    return add(scalarValue(tag.element, tag.text));
}

inline bool XMLElementReader::add(id value) {
    if (value == nullptr)
        return false;
    Open& container = open_.back();
    if (container.element == Element::Dict) {
        entries_.emplace_back(std::move(container.key), std::move(value));
        container.key.clear();
        container.keyWaiting = false;
    } else {
        objects_.push_back(std::move(value));
    }
    ++container.values;
    return true;
}

// Ends the innermost container: its values leave the stacks for a container of their own,
// allocated once at its size.
inline bool XMLElementReader::close() {
    Open done = std::move(open_.back());
    open_.pop_back();
    if (done.element == Element::Plist) {
        if (done.values != 1)
            return false;
        result_ = std::move(objects_[done.firstObject]);
        return true;
    }
    if (done.element == Element::Array) {
        const auto first = objects_.begin() + static_cast<std::ptrdiff_t>(done.firstObject);
        std::vector<id> objects(std::make_move_iterator(first),
                                std::make_move_iterator(objects_.end()));
        objects_.erase(first, objects_.end());
        return add(std::make_shared<NSArray>(std::move(objects)));
    }
    if (done.keyWaiting)
        return false;
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(done.firstEntry);
    NSDictionary::Storage entries(std::make_move_iterator(first),
                                  std::make_move_iterator(entries_.end()));
    entries_.erase(first, entries_.end());
    // Writers store keys in order, so this is one pass of comparisons; a list out of order
    // is sorted once, and of a repeated key the value given last is kept.
    NSDictionary::sortEntries(entries);
    return add(std::make_shared<NSDictionary>(NSDictionary::sorted, std::move(entries)));
}

XMLReading readXML(std::string_view bytes) {
    return XMLElementReader(bytes).read();
}

id parseXML(std::string_view bytes) {
    return readXML(bytes).value;
}

} // namespace platform::PropertyList::detail
