/*
 * Builds the program's one shared log on the first call.
 */
#include "app/message_log.h"

MessageLog& Messages() {
  static MessageLog log;
  return log;
}
