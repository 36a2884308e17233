// A stand-in for the game client, run on a real JVM by the tests and the demo. It records what it
// was started with, writes its log like the game does and ends the way its script says.
//
// Run in the client folder (the working folder), it writes there:
//   standin-jvm-args.bin   the JVM's own options, each ended by a NUL byte
//   standin-args.bin       the program arguments, each ended by a NUL byte
//   logs/latest.log        its log; an existing one is first moved to logs/previous.log
// and then follows "standin-script.txt" in that folder (UTF-8, one step per line):
//   keep-log            (first step only) append to the existing log instead of replacing it
//   log TEXT            append TEXT and a line feed to the log
//   log-hex HEX         append raw bytes (for example invalid UTF-8)
//   sleep MS            wait
//   wait-for NAME       wait until the file NAME exists in the working folder
//   exit CODE           end with that exit code
// Without a script it logs a short session, waits 15 seconds and exits with 0.
package com.quorvane.standin;

import java.io.IOException;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

public final class StandInGame {
    private StandInGame() {}

    public static void main(String[] args) throws Exception {
        Path dir = Paths.get("").toAbsolutePath();
        writeList(dir.resolve("standin-jvm-args.bin"),
                  ManagementFactory.getRuntimeMXBean().getInputArguments());
        writeList(dir.resolve("standin-args.bin"), Arrays.asList(args));

        List<String> script = readScript(dir.resolve("standin-script.txt"), playerName(args));
        Path logs = dir.resolve("logs");
        Files.createDirectories(logs);
        Path log = logs.resolve("latest.log");
        boolean keep = !script.isEmpty() && script.get(0).trim().equals("keep-log");
        if (!keep && Files.exists(log)) {
            Files.move(log, logs.resolve("previous.log"), StandardCopyOption.REPLACE_EXISTING);
        }
        for (String line : script) {
            String step = line.trim();
            String op = step.contains(" ") ? step.substring(0, step.indexOf(' ')) : step;
            String arg = step.contains(" ") ? line.substring(line.indexOf(op) + op.length() + 1) : "";
            switch (op) {
                case "log":
                    append(log, (arg + "\n").getBytes(StandardCharsets.UTF_8));
                    break;
                case "log-hex":
                    append(log, hex(arg.trim()));
                    break;
                case "sleep":
                    Thread.sleep(Long.parseLong(arg.trim()));
                    break;
                case "wait-for":
                    while (!Files.exists(dir.resolve(arg.trim()))) Thread.sleep(20);
                    break;
                case "exit":
                    System.exit(Integer.parseInt(arg.trim()));
                    break;
                default:
                    break;
            }
        }
        System.exit(0);
    }

    private static String playerName(String[] args) {
        for (int i = 0; i + 1 < args.length; i++) {
            if (args[i].equals("--username")) return args[i + 1];
        }
        return "player";
    }

    private static List<String> readScript(Path file, String player) throws IOException {
        if (Files.exists(file)) return Files.readAllLines(file, StandardCharsets.UTF_8);
        List<String> steps = new ArrayList<>();
        steps.add("log [main/INFO]: Stand-in game starting");
        steps.add("log [main/INFO]: Setting user: " + player);
        steps.add("sleep 15000");
        steps.add("log [main/INFO]: Stopping!");
        steps.add("exit 0");
        return steps;
    }

    // Written beside the target and renamed, so a reader never sees half a list.
    private static void writeList(Path file, List<String> items) throws IOException {
        Path part = file.resolveSibling(file.getFileName() + ".part");
        try (OutputStream out = Files.newOutputStream(part)) {
            for (String item : items) {
                out.write(item.getBytes(StandardCharsets.UTF_8));
                out.write(0);
            }
        }
        Files.move(part, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
    }

    private static void append(Path log, byte[] bytes) throws IOException {
        Files.write(log, bytes, StandardOpenOption.CREATE, StandardOpenOption.APPEND);
    }

    private static byte[] hex(String text) {
        byte[] out = new byte[text.length() / 2];
        for (int i = 0; i < out.length; i++) {
            out[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        }
        return out;
    }
}
