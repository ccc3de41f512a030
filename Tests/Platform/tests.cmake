# Some of these tests copy to the test desktop's clipboard, play into its default sink or post
# to its notification daemon, all of which the end-to-end tests watch: they take turns.
list(APPEND TOVRIN_TEST_PROPERTIES RESOURCE_LOCK desktop)
