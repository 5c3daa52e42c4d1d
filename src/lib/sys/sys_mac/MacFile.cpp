/*
 * Reads and writes one file through its data fork, at an offset the object keeps itself. A fork is
 * opened first by open or create_and_open; reads and writes then start at _pos and move it on by
 * the bytes transferred. _open_mode is both the open state (0 when closed) and the permission that
 * reads, writes and truncation are checked against. Failures of the system calls are logged and
 * turned into Error values, except in create_and_open, which returns the system's status.
 */
#include "lib/sys/sys_mac/MacFile.h"

#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/sys_mac/sys_mac_fnc.h"

namespace sys {

MacFile::MacFile(FSRef file)
: _file_ref(file)
, _open_mode(0)
, _fork_ref(0)
, _pos(0)
{
}

// Leaves the object closed in either case: it only finds or makes the file. A lookup error other
// than fnfErr is just logged, so the caller has to look at the reference or at the result of open.
MacFile::MacFile(FSRef parent, std::string name)
: _file_ref()
, _open_mode(0)
, _fork_ref(0)
, _pos(0)
{
	QLOG_INFO("MacFile::MacFile ctor from parent_ref...");
	const HFSUniStr255 uname = sys_mac_fnc::string_to_HFSUniStr255(name);
	OSErr err = FSMakeFSRefUnicode(&parent, uname.length, uname.unicode, 0, &_file_ref);
	if (err == fnfErr) {
		err = FSCreateFileUnicode(&parent, uname.length, uname.unicode, kFSCatInfoNone, nullptr, &_file_ref, nullptr);
		if (err != noErr) QLOG_PANIC("MacFile::MacFile : FSCreateFileUnicode failed with error %1%", err);
		HFSUniStr255 fork_name;
		err = FSGetDataForkName(&fork_name);
		if (err != noErr) QLOG_PANIC("MacFile::MacFile : FSGetDataForkName failed with error %1%", err);
		err = FSCreateFork(&_file_ref, fork_name.length, fork_name.unicode);
		if (err != noErr) QLOG_PANIC("MacFile::MacFile : FSCreateFork returns error %1%", err);
	} else if (err != noErr) {
		QLOG_ERROR("MacFile::MacFile : FSMakeFSRefUnicode failed with error %1%", err);
	}
}

MacFile::~MacFile()
{
	// On a closed object this only returns Error_NOT_OPEN, so no check is needed first.
	close();
}

MacFile::Error MacFile::open(OpenMode mode)
{
	HFSUniStr255 fork_name;
	OSErr err = FSGetDataForkName(&fork_name);
	if (err != noErr) QLOG_PANIC("MacFile::open : FSGetDataForkName failed with error %1%", err);
	SInt8 perm = fsCurPerm;
	switch (mode) {
	case OpenMode_READ: perm = fsRdPerm; break;
	case OpenMode_WRITE: perm = fsWrPerm; break;
	case OpenMode_READ_WRITE: perm = fsRdWrPerm; break;
	default:
		QLOG_PANIC("MacFile::open : corrupted open_mode = %1%", int32_t(mode));
		break;
	}
	if (_open_mode != 0) close();  // a second open must not leak the first fork
	FSIORefNum fork = 0;
	err = FSOpenFork(&_file_ref, fork_name.length, fork_name.unicode, perm, &fork);
	if (err != noErr) {
		QLOG_ERROR("MacFile::open : FSOpenFork failed with error %1%", err);
		return Error_OPEN_FAILED;
	}
	// The members change only after the fork is open, so a failed open leaves the object closed.
	_fork_ref = fork;
	_open_mode = mode;
	return Error_OK;
}

// On failure the object is closed and keeps its former file reference, so create_temp_file can
// call it again on the same object with another name.
OSErr MacFile::create_and_open(const FSRef& parent, const std::string& name, OpenMode mode)
{
	SInt8 perm = fsRdWrPerm;
	if (mode == OpenMode_READ) perm = fsRdPerm;
	if (mode == OpenMode_WRITE) perm = fsWrPerm;
	if (_open_mode != 0) close();
	const HFSUniStr255 uname = sys_mac_fnc::string_to_HFSUniStr255(name);
	HFSUniStr255 fork_name;
	OSErr err = FSGetDataForkName(&fork_name);
	if (err != noErr) return err;
	FSIORefNum fork = 0;
	FSRef ref;
	err = FSCreateFileAndOpenForkUnicode(&parent, uname.length, uname.unicode, kFSCatInfoNone, nullptr,
	                                     fork_name.length, fork_name.unicode, perm, &fork, &ref);
	if (err != noErr) return err;
	_file_ref = ref;
	_fork_ref = fork;
	_open_mode = mode;
	// The offset of a fork opened earlier must not carry over to the new, empty file.
	_pos = 0;
	return noErr;
}

// Asks through the open fork, not the name, so a file put at the name meanwhile does not change
// the answer.
MacFile::Error MacFile::get_node_id(UInt32& node_id)
{
	if (_open_mode == 0) return Error_NOT_OPEN;
	FSForkInfo info;
	const OSErr err = FSGetForkCBInfo(_fork_ref, 0, nullptr, nullptr, &info, nullptr, nullptr);
	if (err != noErr) {
		QLOG_ERROR("MacFile::get_node_id : FSGetForkCBInfo failed with error %1%", err);
		return Error_READ_FAILED;
	}
	node_id = info.nodeID;
	return Error_OK;
}

MacFile::Error MacFile::get_size(int64_t& size)
{
	if (_open_mode == 0) return Error_NOT_OPEN;
	SInt64 fork_size = 0;
	const OSErr err = FSGetForkSize(_fork_ref, &fork_size);
	if (err != noErr) {
		QLOG_ERROR("MacFile::get_size : FSGetForkSize failed with error %1%", err);
		return Error_READ_FAILED;
	}
	size = int64_t(fork_size);
	return Error_OK;
}

// A short count without an error still moves the position: 4 bytes got out of 10 asked advance
// _pos by 4 and return Error_INCOMPLETE. An error leaves _pos as it was.
MacFile::Error MacFile::read(void* buf, int32_t len)
{
	// A closed object has mode 0 and is turned away here too, with Error_WRONG_MODE.
	if (_open_mode != OpenMode_READ && _open_mode != OpenMode_READ_WRITE) return Error_WRONG_MODE;
	// A negative length would turn into a huge ByteCount.
	if (len < 0) return Error_READ_FAILED;
	ByteCount actual = 0;
	const OSErr err = FSReadFork(_fork_ref, fsFromStart, _pos, ByteCount(len), buf, &actual);
	if (err != noErr) {
		QLOG_ERROR("MacFile::read : FSReadFork failed with error %1%", err);
		return Error_READ_FAILED;
	}
	_pos += int64_t(actual);
	return actual != ByteCount(len) ? Error_INCOMPLETE : Error_OK;
}

MacFile::Error MacFile::write(const void* buf, int32_t len)
{
	if (_open_mode != OpenMode_WRITE && _open_mode != OpenMode_READ_WRITE) return Error_WRONG_MODE;
	if (len < 0) return Error_WRITE_FAILED;
	ByteCount actual = 0;
	OSErr err = FSWriteFork(_fork_ref, fsFromStart, _pos, ByteCount(len), buf, &actual);
	if (err != noErr) {
		QLOG_ERROR("MacFile::write : FSWriteFork failed with error %1%", err);
		// Cuts off what a failed write may have left: with _pos at 100 the fork ends at 100 again,
		// and older bytes beyond it go as well. Error_TRUNCATE_FAILED means that the cut failed
		// too.
		err = FSSetForkSize(_fork_ref, fsFromStart, _pos);
		if (err != noErr) {
			QLOG_ERROR("MacFile::write : FSSetForkSize failed with error %1%", err);
			return Error_TRUNCATE_FAILED;
		}
		return Error_WRITE_FAILED;
	}
	_pos += int64_t(actual);
	return actual != ByteCount(len) ? Error_INCOMPLETE : Error_OK;
}

MacFile::Error MacFile::close()
{
	if (_open_mode == 0) return Error_NOT_OPEN;
	const OSErr err = FSCloseFork(_fork_ref);
	// Cleared even when the close fails, so the same fork reference is never used or closed again.
	_open_mode = 0;
	_fork_ref = 0;
	if (err != noErr) {
		QLOG_ERROR("MacFile::close : FSCloseFork failed with error %1%", err);
		return Error_CLOSE_FAILED;
	}
	return Error_OK;
}

// Gives a copy, which write_node_key_map goes on using after the MacFile is gone.
FSRef MacFile::get_file_ref()
{
	return _file_ref;
}

MacFile::Error MacFile::truncate_at_position()
{
	if (_open_mode != OpenMode_WRITE && _open_mode != OpenMode_READ_WRITE) return Error_WRONG_MODE;
	// With _pos at 40 in a fork of 100 bytes, the last 60 are dropped.
	const OSErr err = FSSetForkSize(_fork_ref, fsFromStart, _pos);
	if (err != noErr) {
		QLOG_ERROR("MacFile::truncate_at_position : FSSetForkSize failed with error %1%", err);
		return Error_TRUNCATE_FAILED;
	}
	return Error_OK;
}

// write_node_key_map calls this before the names are swapped, so that the new keys are on the disk
// before they take the key file's place.
MacFile::Error MacFile::flush()
{
	if (_open_mode == 0) return Error_NOT_OPEN;
	const OSErr err = FSFlushFork(_fork_ref);
	if (err != noErr) {
		QLOG_ERROR("MacFile::flush : FSFlushFork failed with error %1%", err);
		return Error_WRITE_FAILED;
	}
	return Error_OK;
}

}  // namespace sys
