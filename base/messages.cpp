/*
 * Routes each user message through one replaceable sink, a function-local static that starts as a
 * printer to stderr which adds a newline and flushes.
 */
#include "base/messages.h"

#include <cstdio>
#include <utility>

namespace lexido {
namespace {

void printToStderr(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

MessageSink& sink()
{
    static MessageSink current = printToStderr;
    return current;
}

} // namespace

MessageSink setMessageSink(MessageSink newSink)
{
    // Taking the old sink out and assigning at once leaves no moment with an empty sink; an empty
    // argument brings back the stderr printer.
    MessageSink previous = std::move(sink());
    sink() = newSink ? std::move(newSink) : MessageSink(printToStderr);
    return previous;
}

void showMessage(const std::string& text)
{
    sink()(text);
}

} // namespace lexido
