/*
 * Stores the UTF-16 message, then builds what()'s UTF-8 text from the stored copy.
 */
#include "platform/rtl/exceptions.h"

Exception::Exception(String message) : message_(std::move(message)), what_(StringToUtf8(message_)) {}
