/*
 * Reads, writes and copies DoAction and DoInitAction bodies. The action list is reached only
 * through actions_, which points either at a list the tag owns or at one the caller lends, so
 * every method works the same on both. Reading runs under the tag's SWFVersion string scope and
 * either decodes the body into actions or keeps it as one raw byte record. Writing emits the list
 * then the end byte 0; DoInitAction puts its sprite ID before the body and adds the ID attribute
 * in XML.
 */
#include "swf/tags/ActionTags.h"

#include <algorithm>

#include "swf/xml/XMLRecords.h"

namespace glint {

// Delegates with tag code 12 so the owning constructor creates the list.
TSWFDoAction::TSWFDoAction() : TSWFDoAction(12) {}

TSWFDoAction::TSWFDoAction(std::uint16_t code)
    : TSWFObject(code), owned_(std::make_unique<TSWFActionList>()), actions_(owned_.get()) {}

// owned_ stays null here, which is what SelfDestroy reports.
TSWFDoAction::TSWFDoAction(TSWFActionList& actions) : TSWFObject(12), actions_(&actions) {}

void TSWFDoAction::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDoAction*>(&source)) {
    // Copying a tag onto itself stops here, because clearing the list first would leave nothing to
    // copy.
    if (s == this) return;
    actions_->Clear();
    CopyActionList(*s->actions_, *actions_);
    ParseActions = s->ParseActions;
    SWFVersion = s->SWFVersion;
  }
}

std::uint8_t TSWFDoAction::MinVersion() const { return actions_->MinVersion(); }

void TSWFDoAction::ReadActions(TBitsEngine& be) {
  TStringVersionScope strings(be, SWFVersion);
  actions_->Clear();
  const std::uint64_t left = be.BytesLeft();
  // An empty body leaves the list empty, with no raw record.
  if (left == 0) return;
  if (ParseActions) {
    ReadActionList(be, *actions_, left);
    return;
  }
  // Kept undecoded: the body up to the end code, which the writer adds back. A last byte that
  // is not the end code belongs to the script and is kept.
  auto raw = std::make_unique<TSWFActionByteCode>();
  raw->Data.resize(static_cast<std::size_t>(left));
  be.ReadBytes(raw->Data.data(), raw->Data.size());
  // A 10-byte body ending in 0 keeps 9 bytes. A body of just the end byte becomes empty and adds
  // no record.
  if (raw->Data.back() == 0) raw->Data.pop_back();
  if (!raw->Data.empty()) actions_->Add(std::move(raw));
}

void TSWFDoAction::ReadFromStream(TBitsEngine& be) { ReadActions(be); }

void TSWFDoAction::WriteTagBody(TBitsEngine& be) {
  TStringVersionScope strings(be, SWFVersion);
  actions_->WriteToStream(be);
  // The end code is written here, so the list never holds it; that is why both read paths drop it.
  be.WriteByte(0);
}

void TSWFDoInitAction::Assign(const TBasedSWFObject& source) {
  TSWFDoAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDoInitAction*>(&source)) SpriteID = s->SpriteID;
}

std::uint8_t TSWFDoInitAction::MinVersion() const { return std::max<std::uint8_t>(6, TSWFDoAction::MinVersion()); }

void TSWFDoInitAction::ReadFromStream(TBitsEngine& be) {
  Actions().Clear();
  // A body of 2 bytes or less holds at most the sprite ID and no script.
  if (be.BytesLeft() < 2) {
    // With fewer than 2 bytes there is no sprite ID to read. The rest is skipped, SpriteID keeps
    // its earlier value and the list stays empty.
    be.Skip(be.BytesLeft());
    return;
  }
  // The ID must be read first, because ReadActions takes every byte left as the script.
  SpriteID = be.ReadWord();
  ReadActions(be);
}

void TSWFDoInitAction::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SpriteID);
  TSWFDoAction::WriteTagBody(be);
}

// ---- XML forms: the tag element holds the action list itself.

void TSWFDoAction::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  WriteActionListXML(node, *actions_, settings);
}

void TSWFDoAction::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"File", "FileType"});
  actions_->Clear();
  ReadActionListXML(node, *actions_, settings);
}

void TSWFDoInitAction::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", SpriteID);
  TSWFDoAction::WriteToXML(node, settings);
}

void TSWFDoInitAction::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "File", "FileType"});
  SpriteID = ReadXMLInt<std::uint16_t>(node, "ID");
  // The list is cleared here because this override replaces the base ReadFromXML, which would
  // otherwise do it.
  Actions().Clear();
  ReadActionListXML(node, Actions(), settings);
}

}  // namespace glint
