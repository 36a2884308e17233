# The stand-in game: a small Java program built with the system's JDK into
# build/standin-game/quorvane-standin-game.jar. The tests start it on a real JVM and the demo's
# LaunchServer serves it as the client jar. Without a JDK it is left out (and so are its tests).
find_program(QUORVANE_JAVAC javac)
find_program(QUORVANE_JAR jar)
set(STANDIN_GAME_DIR ${PROJECT_BINARY_DIR}/standin-game)
set(STANDIN_GAME_JAR ${STANDIN_GAME_DIR}/quorvane-standin-game.jar)
if(QUORVANE_JAVAC AND QUORVANE_JAR)
    file(GLOB_RECURSE STANDIN_GAME_SOURCES CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/peers/standin-game/src/*.java)
    add_custom_command(
        OUTPUT ${STANDIN_GAME_JAR}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${STANDIN_GAME_DIR}/classes
        COMMAND ${QUORVANE_JAVAC} --release 8 -nowarn -Xlint:-options -d ${STANDIN_GAME_DIR}/classes
                ${STANDIN_GAME_SOURCES}
        COMMAND ${QUORVANE_JAR} cfe ${STANDIN_GAME_JAR} com.quorvane.standin.StandInGame
                -C ${STANDIN_GAME_DIR}/classes .
        DEPENDS ${STANDIN_GAME_SOURCES}
        COMMENT "Building the stand-in game"
        VERBATIM)
    add_custom_target(standin_game ALL DEPENDS ${STANDIN_GAME_JAR})
else()
    message(STATUS "No JDK found: the stand-in game and its tests are left out")
endif()
