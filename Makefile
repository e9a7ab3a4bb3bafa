# Builds the program through CMake for frameworks that build engines with
# "make", such as OpenBench:
#
#   make [EXE=NAME] [CXX=COMPILER] [JOBS=N]
#
# leaves the program at ./NAME (default: larkspur); the build folder is
# build-make. "make clean" removes both.
EXE ?= larkspur
JOBS ?= 4
BUILD_DIR := build-make

.PHONY: all clean

all:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DLARKSPUR_TESTS=OFF -DCMAKE_CXX_COMPILER=$(CXX)
	cmake --build $(BUILD_DIR) --target larkspur --parallel $(JOBS)
	cp $(BUILD_DIR)/larkspur $(EXE)

clean:
	rm -rf $(BUILD_DIR) $(EXE)
