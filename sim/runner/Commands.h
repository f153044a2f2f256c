/*
 * Declares the functions that carry out script lines, one for each form in the command table and
 * not one for each command. They share one signature, so the table can hold them alike: the
 * context gives access to the device, and the arguments hold the line's words under the names of
 * the form's placeholders. A handler returns its answer or a line error, which LineOutcome turns
 * into the way the line ended. A new handler needs an entry in the table before a line can reach
 * it.
 */
#pragma once

#include <runner/Command.h>

// The forms' handlers, one file a group; the command table names them.
namespace sim {

// DeviceCommands.cpp: the device itself.
LineResult<Answer> deviceCommand(CommandContext& context, const Arguments& arguments);
// Ends the time in which deviceCommand accepts settings: that handler refuses once the device
// reports that it is booted.
LineResult<Answer> bootCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> respringCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> crashCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> lockCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> unlockCommand(CommandContext& context, const Arguments& arguments);
// Tells SpringBoard first and changes the profile only if that worked, as lock and unlock do. The
// number is cast to int, and the table's limits of 1 to 6 for N belong with that cast.
LineResult<Answer> orientCommand(CommandContext& context, const Arguments& arguments);
// Its range is kept in two places: the table gives the lower limit of 0, and the handler refuses
// what is above SimulatedDevice::kLongestWait. A wait of exactly that length is accepted.
LineResult<Answer> waitCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> notifyCommand(CommandContext& context, const Arguments& arguments);

// SpringBoardCommands.cpp: what SpringBoard is given.
LineResult<Answer> activatorSendCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> activatorListCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> brightnessCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> touchDownCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> touchMoveCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> touchUpCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> touchCancelCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> switchStateCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> switchSetCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> switchAlternateCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> frontCommand(CommandContext& context, const Arguments& arguments);
// The line "front none" fits the BUNDLEID form as well; it comes here because formFor prefers the
// form with more words matched as they stand. The same holds for "front noid" and the handler
// below.
LineResult<Answer> frontNoneCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> frontNoIdentifierCommand(CommandContext& context, const Arguments& arguments);

// StorageCommands.cpp: files under the root.
LineResult<Answer> defaultsReadCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> defaultsWriteCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> defaultsDeleteCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> plistPrintCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> plistSetCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> plistDeleteCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> filePutCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> fileRemoveCommand(CommandContext& context, const Arguments& arguments);

// SettingsCommands.cpp: the Settings application.
LineResult<Answer> settingsOpenCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> settingsRowsCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> settingsSetCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> settingsTapCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> settingsHoldCommand(CommandContext& context, const Arguments& arguments);
// Takes the bare word "sheet". With a second word that is neither choose nor cancel, no form fits
// and wrongWord names those two.
LineResult<Answer> sheetCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> sheetChooseCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> sheetCancelCommand(CommandContext& context, const Arguments& arguments);

// StateCommands.cpp: what the device shows, and the script's own commands.
LineResult<Answer> stateCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> expectCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> traceCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> logCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> sayCommand(CommandContext& context, const Arguments& arguments);
LineResult<Answer> helpCommand(CommandContext& context, const Arguments& arguments);

} // namespace sim
