"""The exception raised for a dictionary that cannot be used."""


class DictionaryError(OSError, ValueError):
    """A dictionary file is missing, unreadable or malformed.

    str(error) names the file, the line where there is one, and the fault,
    for example "/usr/local/share/tolvipinyin/BiChar.lib: line 12: item 3
    needs 2 syllables, has 1". It is an OSError (a file could not be used)
    and a ValueError (its contents are wrong), so either may catch it.

    Attributes:
        file: the file at fault (str; also as ``filename``, as for OSError).
        line: its 1-based line, or 0 when the fault concerns the whole file.
    """

    def __init__(self, message, file, line=0):
        super().__init__(message)
        self.message = message
        self.file = file
        self.filename = file
        self.line = line

    def __str__(self):
        return self.message

    def __reduce__(self):
        # Dask sends a worker's exception to the client by pickling it.
        return (type(self), (self.message, self.file, self.line))
