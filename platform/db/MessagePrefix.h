// How the data components start their error messages: with the name of the component at
// fault ("TableMain: Field 'LWTM' not found.").
#pragma once

#include "AnsiString.h"
#include "Component.h"
#include "Exception.h"
#include "FileSystemNames.h"
#include "SysCodePage.h"

#include <optional>
#include <utility>

// "<component's Name>: ", or nothing for an unnamed component.
inline AnsiString MessagePrefix(const TComponent& component) {
    return component.Name().empty() ? AnsiString() : component.Name() + ": ";
}

// For an exception from the engine, which names files as the file system does (UTF-8): its
// message turned into the system code page (left as it stands when it holds what the code
// page cannot). Rethrown with `throw;`, it keeps its type.
inline void FileSystemMessageToCodePage(Exception& e) {
    if (std::optional<AnsiString> inCodePage = TryFromFileSystemName(e.Message(), GetACP()))
        e.SetMessage(std::move(*inCodePage));
}

// The same, with the component's name before the message.
inline void PrefixFileSystemMessage(Exception& e, const TComponent& component) {
    FileSystemMessageToCodePage(e);
    e.PrefixMessage(MessagePrefix(component));
}
