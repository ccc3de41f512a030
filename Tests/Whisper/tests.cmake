# The NumPy reference models are made once, before the tests that read them (a test run on its
# own makes them itself when they are missing).
add_test(NAME WhisperReferenceModels
         COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/whisper_reference.py" --out "${CMAKE_BINARY_DIR}/whisper-reference")
set_tests_properties(WhisperReferenceModels PROPERTIES FIXTURES_SETUP WhisperReference LABELS Whisper)
list(APPEND TOVRIN_TEST_PROPERTIES FIXTURES_REQUIRED WhisperReference)
