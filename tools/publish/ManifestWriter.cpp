/*
 * Composes the manifest in memory through libxml2's text writer and returns it as a string.
 * Compose opens the root and the element inside it, then has WriteEntry add one element per item
 * and per removal, in the order of the given vectors. Check turns a failed writer call into a
 * WriteFailure, and the unique_ptr deleters free the libxml2 objects when that exception leaves
 * Compose.
 */
#include "tools/publish/ManifestWriter.h"

#include <libxml/xmlwriter.h>

#include <memory>
#include <string_view>

#include "tools/publish/WriteFailure.h"

namespace publish {

namespace {

struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct WriterFree {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};

// Only a cast: libxml2 expects UTF-8, so the text must already be in that encoding.
const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The writer's functions return the number of bytes written or -1, so 0 is a success.
void Check(int result) {
    if (result < 0) throw WriteFailure("cannot compose the manifest");
}

void WriteEntry(xmlTextWriter* writer, const char* element, const ManifestItem& item) {
    Check(xmlTextWriterStartElement(writer, Xml(element)));
    Check(xmlTextWriterWriteAttribute(writer, Xml("name"), Xml(item.name.c_str())));
    Check(xmlTextWriterWriteAttribute(writer, Xml("size"), Xml(std::to_string(item.size).c_str())));
    Check(xmlTextWriterWriteAttribute(writer, Xml("key"), Xml(item.key.c_str())));
    // A removal can come from a manifest that had no SHA-256; its attribute is then left out
    // instead of written empty.
    if (!item.sha256.empty()) Check(xmlTextWriterWriteAttribute(writer, Xml("sha256"), Xml(item.sha256.c_str())));
    // New attributes on the old element: an updater from before them reads past them.
    if (std::string_view(element) == "item" && !item.chunks.empty()) {
        Check(xmlTextWriterWriteAttribute(writer, Xml("chunks"), Xml(item.chunks.c_str())));
        Check(xmlTextWriterWriteAttribute(writer, Xml("chunkssha256"), Xml(item.chunksSha256.c_str())));
    }
    Check(xmlTextWriterEndElement(writer));
}

}  // namespace

std::string ManifestWriter::Compose(const ManifestHeader& header, const std::vector<ManifestItem>& items,
                                    const std::vector<ManifestItem>& removed) {
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer) throw WriteFailure("cannot compose the manifest");
    {
        // The writer points into the buffer, so it lives in an inner scope and is freed first,
        // both on the normal path and when Check throws.
        std::unique_ptr<xmlTextWriter, WriterFree> writer(xmlNewTextWriterMemory(buffer.get(), 0));
        if (!writer) throw WriteFailure("cannot compose the manifest");
        Check(xmlTextWriterSetIndent(writer.get(), 1));
        Check(xmlTextWriterSetIndentString(writer.get(), Xml("  ")));
        Check(xmlTextWriterStartDocument(writer.get(), nullptr, "UTF-8", nullptr));
        Check(xmlTextWriterStartElement(writer.get(), Xml("manifest")));
        // The root's attributes must come before its child is started, because that closes the
        // root's start tag.
        Check(xmlTextWriterWriteAttribute(writer.get(), Xml("serial"), Xml(std::to_string(header.serial).c_str())));
        if (!header.expires.empty())
            Check(xmlTextWriterWriteAttribute(writer.get(), Xml("expires"), Xml(header.expires.c_str())));
        // Stays open while both loops run, which makes the items and the removals siblings under
        // it.
        Check(xmlTextWriterStartElement(writer.get(), Xml("velmora")));
        for (const ManifestItem& item : items) WriteEntry(writer.get(), "item", item);
        for (const ManifestItem& gone : removed) WriteEntry(writer.get(), "removed", gone);
        Check(xmlTextWriterEndDocument(writer.get()));  // closes every open element and flushes
    }
    // The content pointer belongs to the buffer, so the text is copied out before the buffer is
    // freed on return.
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace publish
